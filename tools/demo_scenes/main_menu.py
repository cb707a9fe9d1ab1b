"""Scene 1: the main menu with its popups and Thai and English sets."""
from common import *

# [SECTION] Information popups: the content of every topic entry, the popup's templates and
# 360 buttons, and the passport.

# Sites of the entries (indexInfo 0..8): names, where they are, what the pages say, what the
# slideshow shows and which panoramas the 360 buttons open.
SITES = {
 0: dict(th="น้ำตกห้วยทรายงาม", en="Huai Sai Ngam Falls", geo=(14.0962, 99.2871),
    th_pages=[["น้ำตกห้วยทรายงาม", "น้ำตกเจ็ดชั้นกลางป่าดิบเขา", "น้ำใสไหลตลอดปี"],
              ["ชั้นที่สามมีแอ่งน้ำกว้าง", "เล่นน้ำได้ในฤดูแล้ง", "ทางเดินยาว 1.2 กิโลเมตร"],
              ["เปิดทุกวัน 08:00-16:30 น.", "แตะหน้านี้เพื่อเปิดแผนที่"]],
    en_pages=[["Huai Sai Ngam Falls", "Seven tiers in the hill forest", "Clear water all year"],
              ["A wide pool on the third tier", "Safe to swim in the dry season", "A 1.2 km forest trail"],
              ["Open daily 08:00-16:30", "Tap this page to open the map"]],
    photos=[("waterfall", [0.35,0.62,0.75]), ("pool", [0.30,0.58,0.55]), ("trail", [0.40,0.55,0.30]),
            ("forest", [0.25,0.45,0.28])],
    panos=[("pano_huai_sai_ngam", "ชั้นบน", "Upper tier"), ("pano_huai_sai_ngam_pool", "แอ่งน้ำ", "The pool")]),
 1: dict(th="จุดชมวิวเขาเมฆล้อม", en="Khao Mek Lom Viewpoint", geo=(14.1118, 99.3204),
    th_pages=[["จุดชมวิวเขาเมฆล้อม", "ทะเลหมอกยามเช้า", "สูง 1,120 เมตร"],
              ["ชมพระอาทิตย์ขึ้น 05:50 น.", "แตะหน้านี้เพื่อเปิดแผนที่"]],
    en_pages=[["Khao Mek Lom Viewpoint", "A sea of mist at dawn", "1,120 metres high"],
              ["Sunrise around 05:50", "Tap this page to open the map"]],
    photos=[("mist over hills", [0.78,0.82,0.90]), ("sunrise", [0.95,0.62,0.35]), ("summit", [0.45,0.55,0.40])],
    panos=[("pano_khao_mek_lom", "ยอดเขา", "Summit"), ("pano_khao_mek_lom_sunrise", "รุ่งอรุณ", "Sunrise"),
           ("pano_khao_mek_lom_trail", "ทางขึ้น", "Trail")]),
 2: dict(th="ถ้ำพระจันทร์", en="Moon Cave", geo=(14.0815, 99.3050),
    th_pages=[["ถ้ำพระจันทร์", "ถ้ำหินปูนยาว 400 เมตร", "หินงอกรูปจันทร์เสี้ยว"],
              ["มีไฟส่องทางถึงห้องโถงใหญ่", "ควรสวมรองเท้าหุ้มส้น"],
              ["ค่าเข้าชม 20 บาท", "แตะหน้านี้เพื่อเปิดแผนที่"]],
    en_pages=[["Moon Cave", "A 400 m limestone cave", "A crescent-shaped stalagmite"],
              ["Lit path to the great hall", "Closed shoes recommended"],
              ["Entry 20 baht", "Tap this page to open the map"]],
    photos=[("cave mouth", [0.35,0.32,0.30]), ("crescent stalagmite", [0.80,0.78,0.65]),
            ("great hall", [0.45,0.40,0.35]), ("lantern path", [0.85,0.65,0.30]), ("bats at dusk", [0.30,0.30,0.45])],
    panos=[("pano_tham_phra_chan", "ห้องโถง", "Great hall")]),
 3: dict(th="ภูกระดูกยักษ์", en="Phu Kraduk Yak Fossil Hill", geo=(14.0731, 99.2893),
    th_pages=[["ภูกระดูกยักษ์", "แหล่งขุดกระดูกไดโนเสาร์", "อายุราว 130 ล้านปี"],
              ["หลุมขุดค้นเปิดให้ชม", "มีนักธรณีวิทยาบรรยาย"],
              ["เปิด 09:00-16:00 น.", "แตะหน้านี้เพื่อเปิดแผนที่"]],
    en_pages=[["Phu Kraduk Yak Fossil Hill", "A dinosaur bone dig", "About 130 million years old"],
              ["The dig pits are open to visitors", "Talks by the site geologists"],
              ["Open 09:00-16:00", "Tap this page to open the map"]],
    photos=[("dig pit", [0.78,0.62,0.42]), ("fossil bones", [0.88,0.84,0.72]), ("hill track", [0.60,0.52,0.36]),
            ("field station", [0.55,0.60,0.58]), ("sandstone layers", [0.82,0.55,0.38]), ("sunset ridge", [0.92,0.55,0.40])],
    panos=[("pano_phu_kraduk_yak", "เนินเขา", "Hilltop"), ("pano_phu_kraduk_yak_dig", "หลุมขุด", "Dig pit")]),
 4: dict(th="ลานรอยเท้าโบราณ", en="Ancient Footprint Field", geo=(14.0684, 99.3121),
    th_pages=[["ลานรอยเท้าโบราณ", "รอยเท้าไดโนเสาร์กว่า 60 รอย", "บนลานหินทราย"],
              ["ชมได้ดีที่สุดยามเช้า", "แตะหน้านี้เพื่อเปิดแผนที่"]],
    en_pages=[["Ancient Footprint Field", "Over 60 dinosaur footprints", "On a sandstone floor"],
              ["Best seen in the morning light", "Tap this page to open the map"]],
    photos=[("footprints", [0.80,0.70,0.55]), ("sandstone floor", [0.85,0.75,0.58]), ("boardwalk", [0.58,0.45,0.32])],
    panos=[("pano_footprint_field", "ลานหิน", "Rock floor")]),
 5: dict(th="พิพิธภัณฑ์ซากดึกดำบรรพ์บ้านหินลาด", en="Ban Hin Lat Fossil Museum", geo=(14.0899, 99.2978),
    th_pages=[["พิพิธภัณฑ์บ้านหินลาด", "โครงกระดูกไดโนเสาร์จำลอง", "ขนาดเท่าตัวจริง"],
              ["ห้องจัดแสดงสี่ห้อง", "มีคำบรรยายสองภาษา"],
              ["ปิดทุกวันจันทร์", "แตะหน้านี้เพื่อเปิดแผนที่"]],
    en_pages=[["Ban Hin Lat Fossil Museum", "A life-size dinosaur skeleton", "Cast from the local finds"],
              ["Four exhibition halls", "Labels in Thai and English"],
              ["Closed on Mondays", "Tap this page to open the map"]],
    photos=[("skeleton hall", [0.70,0.70,0.75]), ("fossil cases", [0.60,0.62,0.68]), ("museum garden", [0.45,0.65,0.40]),
            ("children's corner", [0.92,0.72,0.45])],
    panos=[("pano_hin_lat_museum", "ห้องโถง", "Main hall"), ("pano_ban_hin_lat_garden", "สวน", "Garden")]),
 6: dict(th="วัดพระธาตุดอยคำแสง", en="Wat Phra That Doi Kham Saeng", geo=(14.1034, 99.3088),
    th_pages=[["วัดพระธาตุดอยคำแสง", "เจดีย์ทองบนยอดดอย", "สร้างราว 600 ปีก่อน"],
              ["บันไดนาค 309 ขั้น", "แต่งกายสุภาพ"],
              ["งานประจำปีเดือนพฤศจิกายน", "แตะหน้านี้เพื่อเปิดแผนที่"]],
    en_pages=[["Wat Phra That Doi Kham Saeng", "A golden stupa on the hilltop", "About 600 years old"],
              ["309 naga stairs", "Please dress modestly"],
              ["Temple fair every November", "Tap this page to open the map"]],
    photos=[("golden stupa", [0.92,0.78,0.35]), ("naga stairs", [0.75,0.55,0.35]), ("prayer hall", [0.72,0.35,0.28]),
            ("temple bells", [0.80,0.65,0.30]), ("view over the valley", [0.55,0.70,0.80])],
    panos=[("pano_doi_kham_saeng", "ลานเจดีย์", "Stupa court"), ("pano_doi_kham_saeng_stupa", "เจดีย์", "Stupa"),
           ("pano_doi_kham_saeng_steps", "บันไดนาค", "Naga stairs")]),
 7: dict(th="ศาลเจ้าแม่ริมน้ำ", en="Riverside Mother Shrine", geo=(14.0857, 99.3176),
    th_pages=[["ศาลเจ้าแม่ริมน้ำ", "ศาลไม้ริมแม่น้ำแควน้อย", "ผู้คนมาขอพรเรื่องการเดินทาง"],
              ["ตลาดเช้าวันเสาร์", "แตะหน้านี้เพื่อเปิดแผนที่"]],
    en_pages=[["Riverside Mother Shrine", "A wooden shrine by the river", "Travellers come to pray for safe roads"],
              ["Saturday morning market", "Tap this page to open the map"]],
    photos=[("wooden shrine", [0.62,0.42,0.30]), ("river bank", [0.40,0.60,0.62]), ("garlands", [0.95,0.70,0.35])],
    panos=[("pano_mother_shrine", "ศาลเจ้า", "Shrine")]),
 8: dict(th="วัดถ้ำประทีป", en="Wat Tham Prathip", geo=(14.0778, 99.2946),
    th_pages=[["วัดถ้ำประทีป", "พระพุทธรูปในถ้ำ", "จุดประทีปทุกวันพระ"],
              ["ทางเดินขึ้นถ้ำ 120 ขั้น", "แตะหน้านี้เพื่อเปิดแผนที่"]],
    en_pages=[["Wat Tham Prathip", "A Buddha image inside a cave", "Lamps lit on every holy day"],
              ["120 steps up to the cave", "Tap this page to open the map"]],
    photos=[("cave shrine", [0.50,0.42,0.35]), ("oil lamps", [0.95,0.75,0.40]), ("cave steps", [0.55,0.50,0.45]),
            ("monks' hall", [0.70,0.50,0.35])],
    panos=[("pano_tham_prathip", "ในถ้ำ", "Cave shrine")]),
}

PAGE_W = 1000
PHOTO_W, PHOTO_H = 900, 500
FACE_W, FACE_H = 300, 150
BLACK_COVER_PATH = "MainCanvas/BlackCover"
# Full-screen black cover the 360 buttons raise before leaving for the viewer.
BLACK_COVER = obj("BlackCover", [img([0, 0, 0, 1])], rect=stretch(), active=False)


def page_height(lines):
    return 160 + 110 * len(lines)


# Slideshow captions in Thai, by their English subject.
SUBJECTS_TH = {
    "waterfall": "น้ำตก", "pool": "แอ่งน้ำ", "trail": "ทางเดิน", "forest": "ผืนป่า",
    "mist over hills": "สายหมอกบนทิวเขา", "sunrise": "พระอาทิตย์ขึ้น", "summit": "ยอดเขา",
    "cave mouth": "ปากถ้ำ", "crescent stalagmite": "หินงอกรูปจันทร์เสี้ยว", "great hall": "โถงใหญ่",
    "lantern path": "ทางเดินโคมไฟ", "bats at dusk": "ค้างคาวยามพลบค่ำ",
    "dig pit": "หลุมขุดค้น", "fossil bones": "กระดูกฟอสซิล", "hill track": "ทางขึ้นเนิน",
    "field station": "สถานีภาคสนาม", "sandstone layers": "ชั้นหินทราย", "sunset ridge": "สันเขายามเย็น",
    "footprints": "รอยเท้า", "sandstone floor": "ลานหินทราย", "boardwalk": "สะพานทางเดิน",
    "skeleton hall": "ห้องโครงกระดูก", "fossil cases": "ตู้ฟอสซิล", "museum garden": "สวนพิพิธภัณฑ์",
    "children's corner": "มุมเด็ก", "golden stupa": "เจดีย์ทอง", "naga stairs": "บันไดนาค",
    "prayer hall": "พระอุโบสถ", "temple bells": "ระฆังวัด", "view over the valley": "วิวหุบเขา",
    "wooden shrine": "ศาลไม้", "river bank": "ริมฝั่งน้ำ", "garlands": "พวงมาลัย",
    "cave shrine": "พระในถ้ำ", "oil lamps": "ประทีป", "cave steps": "บันไดขึ้นถ้ำ",
    "monks' hall": "กุฏิสงฆ์"}


def entry_content(idx):
    """The fields of entry idx's ButtonRouteInfo, declaring every picture it names."""
    site = SITES[idx]
    th, en = [], []
    gaps = []
    for k, (lth, len_) in enumerate(zip(site["th_pages"], site["en_pages"])):
        h = page_height(max(lth, len_, key=len))
        th.append(sprite(f"info_{idx}_{k}_th", PAGE_W, h, kind="page", lines={"th": lth}))
        en.append(sprite(f"info_{idx}_{k}_en", PAGE_W, h, kind="page", lines={"en": len_}))
        gaps.append(40 if k == 0 else 30)
    # The captions are in the pictures: one set per language.
    photos = {lang: [sprite(f"photo_{idx}_{k}_{lang}", PHOTO_W, PHOTO_H, kind="photo",
                            subject=(f"{site['th']}: {SUBJECTS_TH[subject]}" if lang == "th"
                                     else f"{site['en']}: {subject}"),
                            colours=[colour, [min(1, c + 0.25) for c in colour]])
                     for k, (subject, colour) in enumerate(site["photos"])]
              for lang in ("th", "en")}
    faces = {lang: [sprite(f"face360_{name[5:]}_{lang}", FACE_W, FACE_H, kind="button360",
                           lines={lang: [cap_th if lang == "th" else cap_en]})
                    for name, cap_th, cap_en in site["panos"]]
             for lang in ("th", "en")}
    lat, lon = site["geo"]
    return {"spriteInfoTH": th, "spriteInfoEN": en, "spriteSlideShow": photos["th"],
            "spriteButton": faces["th"], "spriteSlideShowEN": photos["en"], "spriteButtonEN": faces["en"],
            "positionYInfoPopup": gaps, "positionXImageSlideShow": [0] + [20] * (len(photos["th"]) - 1),
            "nameIamge360": [name for name, _, _ in site["panos"]],
            "pathMap": f"geo:{lat:.4f},{lon:.4f}?z=16"}


def info_popup_parts(popup):
    """The builder on the information popup and the objects it works with."""
    sprite("info_page_blank", PAGE_W, 400, kind="page", lines={"th": ["..."], "en": ["..."]})
    sprite("photo_blank", PHOTO_W, PHOTO_H, kind="photo", subject="empty frame", colours=[[0.85, 0.85, 0.85], [0.95, 0.95, 0.95]])
    sprite("face360_blank", FACE_W, FACE_H, kind="button360", lines={"th": ["360°"], "en": ["360°"]})
    sprite("arrow_prev", 100, 160, kind="panel", arrow="left")
    sprite("arrow_next", 100, 160, kind="panel", arrow="right")
    top = {"anchorMin": [0.5, 1], "anchorMax": [0.5, 1], "pivot": [0.5, 1], "pos": [0, 0], "size": [PAGE_W, 400]}
    left = {"anchorMin": [0, 0.5], "anchorMax": [0, 0.5], "pivot": [0, 0.5], "pos": [0, 0], "size": [PHOTO_W, PHOTO_H]}
    pages = obj("InfoView", [img([1, 1, 1, 0]), {"type": "ScrollView", "content": f"{popup}/InfoView/ContentInfo",
                                                  "vertical": True, "verticalScrollbar": f"{popup}/InfoView/ScrollbarInfo"}], [
        obj("ContentInfo", None, [
            obj("PageTemplate", [img([1, 1, 1, 1], "info_page_blank")], rect=top, active=False),
        ], rect={"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "pos": [0, 0], "size": [0, 0]}),
        obj("ScrollbarInfo", [img([0.8, 0.8, 0.8, 1]), {"type": "ScrollBar", "value": 1, "vertical": True}],
            rect={"anchorMin": [1, 0], "anchorMax": [1, 1], "offsetMin": [-16, 0], "offsetMax": [0, 0]}),
    ], rect=box(0, 320, 1040, 880))
    slides = obj("ImageView", [img([1, 1, 1, 0]), {"type": "ScrollView", "content": f"{popup}/ImageView/ContentImage",
                                                   "vertical": False, "horizontal": True,
                                                   "horizontalScrollbar": f"{popup}/ImageView/ScrollbarImage"}], [
        obj("ContentImage", None, [
            obj("ImageTemplate", [img([1, 1, 1, 1], "photo_blank")], rect=left, active=False),
        ], rect={"anchorMin": [0, 0.5], "anchorMax": [0, 0.5], "pivot": [0, 0.5], "pos": [0, 0], "size": [0, PHOTO_H]}),
        obj("ScrollbarImage", [img([0.8, 0.8, 0.8, 1]), {"type": "ScrollBar", "value": 0, "vertical": False}],
            rect={"anchorMin": [0, 0], "anchorMax": [1, 0], "offsetMin": [0, -24], "offsetMax": [0, -8]}),
    ], rect=box(0, -420, PHOTO_W, PHOTO_H))
    nav = [button("ButtonPre", box(-495, -420, 80, 160), popup, "InfoPanelManager", "PrevImage", sprite="arrow_prev", color=(1, 1, 1, 1)),
           button("ButtonNext", box(495, -420, 80, 160), popup, "InfoPanelManager", "NextImage", sprite="arrow_next", color=(1, 1, 1, 1))]
    buttons = []
    for k in range(3):
        path = f"{popup}/Buttons360/Button360_{k}"
        buttons.append(obj(f"Button360_{k}", [img([1, 1, 1, 1], "face360_blank"),
            {"type": "Button", "onClick": {"target": path, "component": "ButtonImageControl", "handler": "OnButton360"}},
            {"type": "ButtonImageControl", "nameImage": "", "indexInfo": 0, "blackImage": BLACK_COVER_PATH}],
            rect=box(-330 + 330 * k, 0, FACE_W, FACE_H), active=False))
    row = obj("Buttons360", None, buttons, rect=box(0, -800, 1040, FACE_H))
    panel = {"type": "InfoPanelManager",
             "infoIm": f"{popup}/InfoView/ContentInfo/PageTemplate",
             "image2D": f"{popup}/ImageView/ContentImage/ImageTemplate",
             "contentInfo": f"{popup}/InfoView/ContentInfo",
             "contentImage": f"{popup}/ImageView/ContentImage",
             "scrollbarImage": f"{popup}/ImageView/ScrollbarImage",
             "scrollbarInfo": f"{popup}/InfoView/ScrollbarInfo",
             "buttonPre": f"{popup}/ButtonPre", "buttonNext": f"{popup}/ButtonNext",
             "button360": [f"{popup}/Buttons360/Button360_{k}" for k in range(3)]}
    return panel, [pages, slides] + nav + [row]


# Passport slots are the pin numbers of the demo feed, 0..12. Pins of a group share the stamp of
# its first slot: 3 (pins 3, 7, 8, 9, 10), 4 (pins 4, 5) and 12 (pins 12, 13). Only the slots
# that carry a stamp of their own are laid out; the others stay hidden.
STAMPS = {0: ("ลานฟักทองหมวกส้ม", "Pumpkin Hat garden"), 1: ("ไร่ข้าวโพดหมวกเหลือง", "Corn Hat field"),
          2: ("สวนดอกไม้หมวกชมพู", "Flower Hat garden"), 3: ("เส้นทางน้ำตกและวัด", "Falls and temples trail"),
          4: ("เขาเมฆล้อมและถ้ำพระจันทร์", "Khao Mek Lom and Moon Cave"), 6: ("ภูกระดูกยักษ์", "Phu Kraduk Yak"),
          11: ("วัดถ้ำประทีป", "Wat Tham Prathip"), 12: ("ตลาดริมคลอง", "Canal-side market")}
NUM_PIN = 13


def passport_stamps(holder, lang_pair):
    stamps = []
    shown = sorted(STAMPS)
    for i in range(NUM_PIN):
        if i in STAMPS:
            n = shown.index(i)
            x, y, active = -300 + (n % 3) * 300, 450 - (n // 3) * 380, True
            th, en = STAMPS[i]
            # The stamp's name under it, in the chosen language, hanging from the stamp's foot:
            # room for two lines above the next row.
            def name(t):
                return obj("Name", [dict(text(t, 28), align="upper center")], rect=box(0, -190, 300, 100))
            names = lang_pair(f"{holder}/Stamp{i}", [name(th)], [name(en)])
            stamp = sprite(f"stamp_{i}", 260, 260, kind="stamp", colours=[[0.75, 0.25, 0.20]])
            sticker = sprite(f"sticker_{i}", 90, 90, kind="sticker", colours=[[1, 0.85, 0.2]])
        else:
            x, y, active, names = 0, 0, False, []
            stamp = sprite("stamp_shared", 260, 260, kind="stamp", lines={"th": ["-"], "en": ["-"]}, colours=[[0.6, 0.6, 0.6]])
            sticker = sprite("sticker_shared", 90, 90, kind="sticker", colours=[[0.8, 0.8, 0.8]])
        stamps.append(obj(f"Stamp{i}", [img([1, 1, 1, 1], stamp, material="grayscale")], [
            obj("Sticker", [img([1, 1, 1, 1], sticker, ray=False)], rect=box(80, -80, 90, 90), active=False)] + names,
            rect=box(x, y, 260, 260), active=active))
    fields = {"grayScale": "grayscale", "numPin": NUM_PIN,
              "stickerDino": [f"{holder}/Stamp{i}/Sticker" for i in range(NUM_PIN)],
              "imageStamp": [f"{holder}/Stamp{i}" for i in range(NUM_PIN)]}
    return stamps, fields


def build():
    topics=[
     ("PopupNature", "ธรรมชาติ", "Nature sites", (0.55,0.78,0.62,1), [
       (0, "น้ำตกห้วยทรายงาม", "Huai Sai Ngam Falls"),
       (1, "จุดชมวิวเขาเมฆล้อม", "Khao Mek Lom Viewpoint"),
       (2, "ถ้ำพระจันทร์", "Moon Cave"),
     ]),
     ("PopupDino", "แหล่งไดโนเสาร์", "Dinosaur sites", (0.93,0.74,0.50,1), [
       (3, "ภูกระดูกยักษ์", "Phu Kraduk Yak Fossil Hill"),
       (4, "ลานรอยเท้าโบราณ", "Ancient Footprint Field"),
       (5, "พิพิธภัณฑ์ซากดึกดำบรรพ์บ้านหินลาด", "Ban Hin Lat Fossil Museum"),
     ]),
     ("PopupSanctity", "สถานที่ศักดิ์สิทธิ์", "Sacred sites", (0.82,0.70,0.90,1), [
       (6, "วัดพระธาตุดอยคำแสง", "Wat Phra That Doi Kham Saeng"),
       (7, "ศาลเจ้าแม่ริมน้ำ", "Riverside Mother Shrine"),
       (8, "วัดถ้ำประทีป", "Wat Tham Prathip"),
     ]),
    ]
    infoTH=[]; infoEN=[]
    def lang_pair(prefix, th_children, en_children):
        infoTH.append(f"{prefix}/TH"); infoEN.append(f"{prefix}/EN")
        # Until a language is chosen the scene shows the Thai set, the province's own language.
        return [langset("TH", th_children), langset("EN", en_children, active=False)]

    base_th=[label("Title","ภูพนาวัน", box(0,700,900,160), 80),
             label("Subtitle","คู่มือนำเที่ยวจังหวัด", box(0,590,900,90), 44),
             label("RouteLabel","เส้นทางท่องเที่ยว", box(0,250,700,100), 48),
             label("MapLabel","แผนที่", box(-200,-50,300,100), 48),
             label("VRLabel","ภาพ 360°", box(200,-50,300,100), 48),
             label("PassportLabel","พาสปอร์ต", box(0,-350,700,100), 48),
             label("CameraLabel","มุมกล้อง", box(0,-600,700,100), 44),
             label("LanguageLabel","ภาษา", box(380,820,220,80), 36)]
    base_en=[label("Title","Phu Phanawan", box(0,700,900,160), 80),
             label("Subtitle","Province tour guide", box(0,590,900,90), 44),
             label("RouteLabel","Routes", box(0,250,700,100), 48),
             label("MapLabel","Map", box(-200,-50,300,100), 48),
             label("VRLabel","360° views", box(200,-50,300,100), 48),
             label("PassportLabel","Passport", box(0,-350,700,100), 48),
             label("CameraLabel","Camera views", box(0,-600,700,100), 44),
             label("LanguageLabel","Language", box(380,820,220,80), 36)]
    base=[obj("Background",[img([0.97,0.95,0.88,1],"menu_background")],rect=stretch()),
          cmbutton("ButtonRoute", box(0,250,760,180), "OnButtonRoute"),
          cmbutton("ButtonMap", box(-200,-50,340,180), "OnButtonStartAR", color=(0.58,0.72,0.88,1)),
          cmbutton("ButtonVR", box(200,-50,340,180), "OnButtonStartVR", color=(0.82,0.70,0.90,1)),
          cmbutton("ButtonPassport", box(0,-350,760,180), "OnButtonPassport", color=(0.93,0.74,0.50,1)),
          # The live camera views with the quality meter live in the scene named ARScene.
          obj("ButtonCamera", [img([0.80,0.86,0.80,1], "button"),
              {"type":"Button","onClick":{"target":"MainCanvas/Base/ButtonCamera","component":"CameraViewNavigator",
                                          "handler":"OnButtonOpen","arg":"ARScene"}},
              {"type":"CameraViewNavigator"}], rect=box(0,-600,560,130)),
          cmbutton("ButtonLanguage", box(380,820,240,100), "OnButtonChangeLanguage", color=(0.85,0.85,0.85,1)),
         ]+lang_pair("MainCanvas/Base", base_th, base_en)

    route_th=[label("Title","เส้นทางท่องเที่ยว", box(0,700,900,140), 64)]+[
        label(f"Topic{i}Label", t[1], box(0,350-i*300,700,120), 52) for i,t in enumerate(topics)]+[
        label("HomeLabel","กลับ", box(0,-700,300,100), 44)]
    route_en=[label("Title","Routes", box(0,700,900,140), 64)]+[
        label(f"Topic{i}Label", t[2], box(0,350-i*300,700,120), 52) for i,t in enumerate(topics)]+[
        label("HomeLabel","Back", box(0,-700,300,100), 44)]
    route=obj("PopupRoute",[img([0.99,0.97,0.92,1],"popup_route")],
        [cmbutton(f"ButtonTopic{i}", box(0,350-i*300,760,200), "OnButtonRouteTopic", i, color=t[3]) for i,t in enumerate(topics)]
        +[cmbutton("ButtonHome", box(0,-700,320,120), "OnButtonHome", 0, color=(0.85,0.85,0.85,1))]
        +lang_pair("MainCanvas/PopupRoute", route_th, route_en), rect=stretch(), active=False)

    topic_objs=[]
    for ti,(pname, th, en, col, entries) in enumerate(topics):
        ents=[]; ths=[label("Title",th,box(0,760,900,140),64), label("HomeLabel","กลับ",box(0,-780,300,100),44)]
        ens=[label("Title",en,box(0,760,900,140),56), label("HomeLabel","Back",box(0,-780,300,100),44)]
        for k,(idx, nth, nen) in enumerate(entries):
            y=400-k*330
            ents.append(obj(f"Entry{k}", [img(list(col), f"entry_{idx}"),
                dict({"type":"ButtonRouteInfo","indexInfo":idx,"indexRoute":ti,"popupInfo":"MainCanvas/PopupInfo","soundButton":"MainCanvas/ClickSound"}, **entry_content(idx)),
                {"type":"Button","onClick":{"target":f"MainCanvas/{pname}/Content/Entry{k}","component":"ButtonRouteInfo","handler":"OnButtonInfo"}}],
                rect=box(0,y,900,280)))
            ths.append(label(f"Entry{k}Label", nth, box(0,y,860,120), 46))
            ens.append(label(f"Entry{k}Label", nen, box(0,y,860,120), 42))
        topic_objs.append(obj(pname,[img([0.99,0.97,0.92,1],"popup_topic")],[
            obj("Content", None, ents, rect=stretch()),
            obj("Scrollbar",[img([0.8,0.8,0.8,1],ray=False),{"type":"ScrollBar","value":0,"vertical":True}], rect={"anchorMin":[1,0],"anchorMax":[1,1],"offsetMin":[-24,200],"offsetMax":[-8,-200]}),
            cmbutton("ButtonHome", box(0,-780,320,120), "OnButtonHome", 1, color=(0.85,0.85,0.85,1)),
        ]+lang_pair(f"MainCanvas/{pname}", ths, ens), rect=stretch(), active=False))

    panel, parts = info_popup_parts("MainCanvas/PopupInfo")
    info=obj("PopupInfo",[img([1,1,1,1],"popup_info"),panel],[
        cmbutton("ButtonClose", box(420,850,140,140), "OnButtonHome", 2, color=(0.85,0.3,0.3,1),
                 children=[obj("Cross",[img([1,1,1,1],sprite("icon_close",140,140,kind="icon",icon="cross"),ray=False)],rect=stretch())]),
      ]+parts+lang_pair("MainCanvas/PopupInfo",[label("Title","ข้อมูลสถานที่",box(0,850,700,120),56)],[label("Title","About this site",box(0,850,700,120),52)]),
      rect=stretch(), active=False)

    stamps, passport_fields = passport_stamps("MainCanvas/PopupPassport/Stamps", lang_pair)
    passport=obj("PopupPassport",[img([0.96,0.93,0.85,1],"popup_passport"),dict({"type":"PassportManager"}, **passport_fields)],[
        obj("Stamps",None,stamps,rect=stretch()),
        obj("Scrollbar",[img([0.8,0.8,0.8,1],ray=False),{"type":"ScrollBar","value":0,"vertical":True}],rect={"anchorMin":[1,0],"anchorMax":[1,1],"offsetMin":[-24,200],"offsetMax":[-8,-200]}),
        cmbutton("ButtonHome", box(0,-780,320,120), "OnButtonHome", 0, color=(0.85,0.85,0.85,1)),
      ]+lang_pair("MainCanvas/PopupPassport",[label("Title","พาสปอร์ตของฉัน",box(0,780,900,140),60),label("HomeLabel","กลับ",box(0,-780,300,100),44)],
                                             [label("Title","My passport",box(0,780,900,140),56),label("HomeLabel","Back",box(0,-780,300,100),44)]),
      rect=stretch(), active=False)

    # A tap beside the panel closes the popup as the back key does; so does its close button.
    language=obj("PopupChangeLanguage",[img([0,0,0,0.55])],[
        cmbutton("Outside", stretch(), "OnButtonHome", 0, color=(0,0,0,0), sprite=""),
        obj("Panel",[img([1,1,1,1],"popup_language")],[
            label("Title","เลือกภาษา · Choose a language", box(0,200,800,120), 48),
            cmbutton("ButtonClose", box(395,295,90,90), "OnButtonHome", 0, color=(0.85,0.3,0.3,1),
                     children=[obj("Cross",[img([1,1,1,1],"icon_close",ray=False)],rect=stretch())]),
            cmbutton("ButtonEnglish", box(0,20,600,160), "ChangeLanguageApp", 0, children=[label("Label","English",stretch(),52)]),
            cmbutton("ButtonThai", box(0,-190,600,160), "ChangeLanguageApp", 1, children=[label("Label","ภาษาไทย",stretch(),52)]),
        ], rect=box(0,0,900,700)),
      ], rect=stretch())

    menu={"objects":[
      obj("MainCanvas",[{"type":"Canvas"},{"type":"CanvasManager",
          "soundButton":"MainCanvas/ClickSound","blockObj":"MainCanvas/BlockObj",
          "popupChangeLanguage":"MainCanvas/PopupChangeLanguage","popupRoute":"MainCanvas/PopupRoute",
          "popupPassport":"MainCanvas/PopupPassport","popupNature":"MainCanvas/PopupNature",
          "popupDino":"MainCanvas/PopupDino","popupSanctity":"MainCanvas/PopupSanctity",
          "popupInfo":"MainCanvas/PopupInfo","isMainMenu":True,"isMainScene":True,
          "infoTH":None,"infoEN":None,"blockImage":"MainCanvas/BlockImage"}],
       [obj("Base",None,base,rect=stretch()), route]+topic_objs+[info, passport, language,
        obj("ClickSound",[{"type":"AudioSource","clip":"click"}]),
        obj("BlockImage",[img([1,1,1,0])],rect=stretch(),active=False),
        obj("BlockObj",[img([0,0,0,1])],rect=stretch()),
        BLACK_COVER,
       ], rect=stretch(), tag="MainCanvas")]}
    menu["objects"][0]["components"][1]["infoTH"]=infoTH
    menu["objects"][0]["components"][1]["infoEN"]=infoEN
    write("main_menu.json", menu)

