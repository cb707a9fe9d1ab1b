"""Scene 1: the main menu with its popups and Thai and English sets."""
from common import *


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
        return [langset("TH", th_children), langset("EN", en_children)]

    base_th=[label("Title","ภูพนาวัน", box(0,700,900,160), 80),
             label("Subtitle","คู่มือนำเที่ยวจังหวัด", box(0,590,900,90), 44),
             label("RouteLabel","เส้นทางท่องเที่ยว", box(0,250,700,100), 48),
             label("MapLabel","แผนที่", box(-200,-50,300,100), 48),
             label("VRLabel","ภาพ 360°", box(200,-50,300,100), 48),
             label("PassportLabel","พาสปอร์ต", box(0,-350,700,100), 48),
             label("LanguageLabel","ภาษา", box(380,820,220,80), 36)]
    base_en=[label("Title","Phu Phanawan", box(0,700,900,160), 80),
             label("Subtitle","Province tour guide", box(0,590,900,90), 44),
             label("RouteLabel","Routes", box(0,250,700,100), 48),
             label("MapLabel","Map", box(-200,-50,300,100), 48),
             label("VRLabel","360° views", box(200,-50,300,100), 48),
             label("PassportLabel","Passport", box(0,-350,700,100), 48),
             label("LanguageLabel","Language", box(380,820,220,80), 36)]
    base=[obj("Background",[img([0.97,0.95,0.88,1],"menu_background")],rect=stretch()),
          cmbutton("ButtonRoute", box(0,250,760,180), "OnButtonRoute"),
          cmbutton("ButtonMap", box(-200,-50,340,180), "OnButtonStartAR", color=(0.58,0.72,0.88,1)),
          cmbutton("ButtonVR", box(200,-50,340,180), "OnButtonStartVR", color=(0.82,0.70,0.90,1)),
          cmbutton("ButtonPassport", box(0,-350,760,180), "OnButtonPassport", color=(0.93,0.74,0.50,1)),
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
                {"type":"ButtonRouteInfo","indexInfo":idx,"indexRoute":ti,"popupInfo":"MainCanvas/PopupInfo","soundButton":"MainCanvas/ClickSound"},
                {"type":"Button","onClick":{"target":f"MainCanvas/{pname}/Content/Entry{k}","component":"ButtonRouteInfo","handler":"OnButtonInfo"}}],
                rect=box(0,y,900,280)))
            ths.append(label(f"Entry{k}Label", nth, box(0,y,860,120), 46))
            ens.append(label(f"Entry{k}Label", nen, box(0,y,860,120), 42))
        topic_objs.append(obj(pname,[img([0.99,0.97,0.92,1],"popup_topic")],[
            obj("Content", None, ents, rect=stretch()),
            obj("Scrollbar",[img([0.8,0.8,0.8,1],ray=False),{"type":"ScrollBar","value":0,"vertical":True}], rect={"anchorMin":[1,0],"anchorMax":[1,1],"offsetMin":[-24,200],"offsetMax":[-8,-200]}),
            cmbutton("ButtonHome", box(0,-780,320,120), "OnButtonHome", 1, color=(0.85,0.85,0.85,1)),
        ]+lang_pair(f"MainCanvas/{pname}", ths, ens), rect=stretch(), active=False))

    info=obj("PopupInfo",[img([1,1,1,1],"popup_info"),{"type":"InfoPanelManager"}],[
        cmbutton("ButtonClose", box(420,850,140,140), "OnButtonHome", 2, color=(0.85,0.3,0.3,1)),
      ]+lang_pair("MainCanvas/PopupInfo",[label("Title","ข้อมูลสถานที่",box(0,850,700,120),56)],[label("Title","About this site",box(0,850,700,120),52)]),
      rect=stretch(), active=False)

    stamps=[]
    for i in range(9):
        x=-300+(i%3)*300; y=450-(i//3)*340
        stamps.append(obj(f"Stamp{i}",[img([0.8,0.8,0.8,1],f"stamp_{i}")],[
            obj("Sticker",[img([1,0.85,0.2,1],f"sticker_{i}",ray=False)],rect=box(80,-80,90,90),active=False)],
            rect=box(x,y,260,260)))
    passport=obj("PopupPassport",[img([0.96,0.93,0.85,1],"popup_passport"),{"type":"PassportManager"}],[
        obj("Stamps",None,stamps,rect=stretch()),
        obj("Scrollbar",[img([0.8,0.8,0.8,1],ray=False),{"type":"ScrollBar","value":0,"vertical":True}],rect={"anchorMin":[1,0],"anchorMax":[1,1],"offsetMin":[-24,200],"offsetMax":[-8,-200]}),
        cmbutton("ButtonHome", box(0,-780,320,120), "OnButtonHome", 0, color=(0.85,0.85,0.85,1)),
      ]+lang_pair("MainCanvas/PopupPassport",[label("Title","พาสปอร์ตของฉัน",box(0,780,900,140),60),label("HomeLabel","กลับ",box(0,-780,300,100),44)],
                                             [label("Title","My passport",box(0,780,900,140),56),label("HomeLabel","Back",box(0,-780,300,100),44)]),
      rect=stretch(), active=False)

    language=obj("PopupChangeLanguage",[img([0,0,0,0.55])],[
        obj("Panel",[img([1,1,1,1],"popup_language")],[
            label("Title","เลือกภาษา · Choose a language", box(0,200,800,120), 48),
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
       ], rect=stretch(), tag="MainCanvas")]}
    menu["objects"][0]["components"][1]["infoTH"]=infoTH
    menu["objects"][0]["components"][1]["infoEN"]=infoEN
    write("main_menu.json", menu)

