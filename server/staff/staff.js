// The staff review page: sign-in, pending survey records on the province's map, approve into a
// site, reject, merge, publish. Every change carries the session's CSRF token.
"use strict";

const state = { csrf: "", records: [], sites: [], lists: [], selected: null, map: null,
                layers: null, editMarker: null, editCircle: null };

function $(id) { return document.getElementById(id); }

function say(text, isError) {
  const m = $("message");
  m.textContent = text;
  m.className = isError ? "error" : "";
}

async function api(path, body) {
  const options = { credentials: "same-origin", headers: {} };
  if (body !== undefined) {
    options.method = "POST";
    options.headers["Content-Type"] = "application/json";
    options.headers["X-CSRF-Token"] = state.csrf;
    options.body = JSON.stringify(body);
  }
  const response = await fetch("/staff/api/" + path, options);
  let data = null;
  try { data = await response.json(); } catch (e) { data = { error: response.statusText }; }
  if (response.status === 401 && path !== "signin") showSignIn();
  return { ok: response.ok, status: response.status, data };
}

function showSignIn() {
  $("review").hidden = true;
  $("signin").hidden = false;
}

async function start() {
  const session = await api("session");
  if (!session.ok) { showSignIn(); return; }
  enter(session.data);
}

function enter(session) {
  state.csrf = session.csrf;
  $("signin").hidden = true;
  $("review").hidden = false;
  $("staff-name").textContent = session.staff;
  const p = session.province;
  if (p) $("province-name").textContent = p.nameEn + " · " + p.nameTh;
  if (!state.map) makeMap(p);
  refresh();
}

function makeMap(p) {
  const centre = p ? p.centre : [0, 0];
  state.map = L.map("map", { minZoom: 10, maxZoom: 19 }).setView(centre, 15);
  // The pack's own attribution, whatever its map was drawn from.
  state.base = L.tileLayer("/tiles/base/{z}/{x}/{y}.png", { maxNativeZoom: 18, maxZoom: 19,
    attribution: p ? p.attribution : "" }).addTo(state.map);
  state.layers = L.layerGroup().addTo(state.map);
  drawNames();
}

// The pack's names (villages, roads, sites, waters) over its tiles, in Thai with the English
// beside them; a wide view shows only the villages and waters, as the app does.
async function drawNames() {
  const r = await fetch("/tiles/labels.json", { credentials: "same-origin" });
  if (!r.ok) return;
  const doc = await r.json().catch(() => null);
  if (!doc || !Array.isArray(doc.labels)) return;
  const wide = L.layerGroup().addTo(state.map);
  const near = L.layerGroup();
  for (const l of doc.labels) {
    if (!Array.isArray(l.at) || l.at.length === 0) continue;
    const text = document.createElement("span");
    text.textContent = l.th && l.en && l.th !== l.en ? l.th + " · " + l.en : (l.th || l.en || "");
    const at = l.at[Math.floor(l.at.length / 2)];
    const name = L.marker(at, { icon: L.divIcon({ className: "map-name", html: text, iconSize: null }),
                               interactive: false, keyboard: false });
    (l.kind === "village" || l.kind === "water" ? wide : near).addLayer(name);
  }
  const zoomed = () => {
    if (state.map.getZoom() >= 16) near.addTo(state.map); else near.remove();
  };
  state.map.on("zoomend", zoomed);
  zoomed();
}

async function refresh() {
  const [records, sites] = await Promise.all([api("records?state=pending"), api("sites")]);
  if (!records.ok || !sites.ok) { say("The records could not be read", true); return; }
  state.records = records.data;
  state.sites = sites.data.sites;
  state.lists = sites.data.lists;
  const pub = sites.data.published;
  $("published").textContent = "Published: version " + pub.version;
  $("pending-count").textContent = "(" + state.records.length + ")";
  drawTable();
  drawMap();
  if (state.selected && !state.records.find(r => r.id === state.selected)) closeEditor();
}

function drawTable() {
  const body = $("records").querySelector("tbody");
  body.textContent = "";
  for (const r of state.records) {
    const row = document.createElement("tr");
    row.dataset.id = r.id;
    if (r.id === state.selected) row.className = "selected";
    const cells = [r.id, r.name, new Date(r.receivedAt * 1000).toISOString().slice(0, 16).replace("T", " "),
                   r.radius, r.file];
    for (const c of cells) {
      const td = document.createElement("td");
      td.textContent = String(c);
      row.appendChild(td);
    }
    row.addEventListener("click", () => select(r.id));
    body.appendChild(row);
  }
}

function drawMap() {
  state.layers.clearLayers();
  const objects = new Set(state.lists.filter(l => l.form === "objects").map(l => l.name));
  for (const s of state.sites) {
    // Pins in blue with their radius; the objects of an object list (trees) small and green.
    const object = objects.has(s.list);
    const marker = L.circleMarker([s.lat, s.lon], object ? { radius: 3, color: "#3c8d40", fillOpacity: 0.7 }
                                                         : { radius: 6, color: "#1f5fa8", fillOpacity: 0.7 });
    marker.bindTooltip(s.list + " " + s.position + ": " + s.name);
    state.layers.addLayer(marker);
    if (!object && s.radius > 0) state.layers.addLayer(L.circle([s.lat, s.lon], { radius: s.radius * 1000, color: "#1f5fa8", weight: 1, fill: false }));
  }
  for (const r of state.records) {
    const marker = L.circleMarker([r.lat, r.lon], { radius: 8, color: "#c0392b", fillOpacity: 0.8 });
    marker.bindTooltip("#" + r.id + " " + r.name);
    marker.on("click", () => select(r.id));
    state.layers.addLayer(marker);
  }
}

function option(value, label) {
  const o = document.createElement("option");
  o.value = value;
  o.textContent = label;
  return o;
}

function select(id) {
  const r = state.records.find(x => x.id === id);
  if (!r) return;
  state.selected = id;
  drawTable();
  $("editor").hidden = false;
  $("editor-id").textContent = "#" + r.id;
  $("edit-name").value = r.name;
  $("edit-lat").value = r.lat;
  $("edit-lon").value = r.lon;
  $("edit-radius").value = r.radius;
  const site = $("edit-site");
  site.textContent = "";
  for (const l of state.lists) site.appendChild(option("new:" + l.name, "A new site in " + l.name));
  for (const s of state.sites) site.appendChild(option("site:" + s.id, s.list + " " + s.position + ": " + s.name));
  const listOfFile = state.lists.find(l => l.name + ".txt" === r.file);
  site.value = "new:" + (listOfFile ? listOfFile.name : (state.lists.find(l => l.name === "mainpoint") || state.lists[0]).name);
  const into = $("merge-into");
  into.textContent = "";
  for (const o of state.records) if (o.id !== id) into.appendChild(option(o.id, "#" + o.id + " " + o.name));
  $("merge").disabled = into.options.length === 0;
  placeEditMarker(r.lat, r.lon, r.radius);
  state.map.setView([r.lat, r.lon], Math.max(state.map.getZoom(), 16));
}

function placeEditMarker(lat, lon, radius) {
  if (state.editMarker) state.editMarker.remove();
  if (state.editCircle) state.editCircle.remove();
  state.editCircle = L.circle([lat, lon], { radius: radius * 1000, color: "#c0392b", weight: 2 }).addTo(state.map);
  const icon = L.divIcon({ className: "edit-marker", iconSize: [18, 18] });
  state.editMarker = L.marker([lat, lon], { draggable: true, icon }).addTo(state.map);
  state.editMarker.on("drag", e => {
    const p = e.target.getLatLng();
    $("edit-lat").value = p.lat.toFixed(7);
    $("edit-lon").value = p.lng.toFixed(7);
    state.editCircle.setLatLng(p);
  });
}

function closeEditor() {
  state.selected = null;
  $("editor").hidden = true;
  if (state.editMarker) state.editMarker.remove();
  if (state.editCircle) state.editCircle.remove();
  state.editMarker = state.editCircle = null;
}

async function approve(event) {
  event.preventDefault();
  const target = $("edit-site").value;
  const body = { name: $("edit-name").value, lat: Number($("edit-lat").value),
                 lon: Number($("edit-lon").value), radius: Number($("edit-radius").value) };
  if (target.startsWith("site:")) body.site = Number(target.slice(5));
  else body.list = target.slice(4);
  const id = state.selected;
  const answer = await api("records/" + id + "/approve", body);
  if (!answer.ok) { say(answer.data.error, true); return; }
  say("Record #" + id + " approved into site " + answer.data.site + " (" + answer.data.list + " pin " +
      answer.data.position + "); publish to send it to the app");
  closeEditor();
  refresh();
}

async function reject() {
  const id = state.selected;
  const answer = await api("records/" + id + "/reject", {});
  if (!answer.ok) { say(answer.data.error, true); return; }
  say("Record #" + id + " rejected");
  closeEditor();
  refresh();
}

async function merge() {
  const id = state.selected;
  const into = Number($("merge-into").value);
  const answer = await api("records/" + id + "/merge", { into });
  if (!answer.ok) { say(answer.data.error, true); return; }
  say("Record #" + id + " merged into #" + into);
  closeEditor();
  refresh();
}

async function publish() {
  const answer = await api("publish", {});
  if (!answer.ok) { say(answer.data.error, true); return; }
  say("Published version " + answer.data.version);
  refresh();
}

$("signin-form").addEventListener("submit", async event => {
  event.preventDefault();
  $("signin-button").disabled = true;
  $("signin-error").textContent = "";
  const answer = await api("signin", { name: $("signin-name").value, password: $("signin-password").value });
  $("signin-button").disabled = false;
  $("signin-password").value = "";
  if (!answer.ok) { $("signin-error").textContent = answer.data.error; return; }
  enter(Object.assign({}, answer.data, { province: null }));
  const session = await api("session");
  if (session.ok && session.data.province) {
    $("province-name").textContent = session.data.province.nameEn + " · " + session.data.province.nameTh;
    state.map.setView(session.data.province.centre, 15);
    state.map.attributionControl.addAttribution(session.data.province.attribution);
  }
});
$("editor").addEventListener("submit", approve);
$("reject").addEventListener("click", reject);
$("merge").addEventListener("click", merge);
$("publish").addEventListener("click", publish);
$("signout").addEventListener("click", async () => { await api("signout", {}); closeEditor(); showSignIn(); });
start();
