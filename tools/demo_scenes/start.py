"""Scene 0: the start scene with the first-run tutorial pages."""
from common import *


def build():
    shell_pictures()
    pages=[
     ("ยินดีต้อนรับสู่ภูพนาวัน", "Welcome to Phu Phanawan",
      "แอปนำเที่ยวสองภาษา พาชมธรรมชาติ แหล่งไดโนเสาร์ และสถานที่ศักดิ์สิทธิ์ของจังหวัด",
      "A guide in Thai and English to the province's nature, dinosaur and sacred sites.", (0.55,0.78,0.62,1)),
     ("เดินตามหมุดบนแผนที่", "Follow the pins on the map",
      "เมื่อเข้าใกล้สถานที่ หมุดจะเคลื่อนไหว แตะหมุดเพื่อฟังไกด์เสมือนเล่าเรื่อง",
      "Pins come alive when you are near a site. Tap one and the virtual guide tells its story.", (0.58,0.72,0.88,1)),
     ("สะสมตราประทับ", "Collect your stamps",
      "ทุกสถานที่ที่ไปถึงจะได้ตราประทับในพาสปอร์ต และชมภาพ 360 องศาได้ทุกที่",
      "Every site you reach stamps your passport, and 360-degree views are always at hand.", (0.93,0.74,0.50,1)),
    ]
    tut_children=[]
    for i,(th,en,bth,ben,col) in enumerate(pages):
        tut_children.append(obj(f"Page{i+1}", [img(list(col), f"tutorial_{i+1}")], [
            label("TitleTH", th, box(0,520,960,160), 64),
            label("TitleEN", en, box(0,400,960,120), 48, (0.2,0.2,0.2,1)),
            label("BodyTH", bth, box(0,120,900,300), 44),
            label("BodyEN", ben, box(0,-180,900,260), 38, (0.25,0.25,0.25,1)),
        ], rect=stretch(), active=(i==0)))
    start={"objects":[
      obj("TutorialCanvas", [{"type":"Canvas"},{"type":"TutorialManager","indexPage":0,
            "pageTutorials":[f"TutorialCanvas/Pages/Page{i+1}" for i in range(3)],
            "blackImage":"TutorialCanvas/BlackImage"}], [
         obj("Pages", None, tut_children, rect=stretch()),
         button("ButtonNext", box(300,-760,360,140), "TutorialCanvas","TutorialManager","OnButtonNext", children=[
            label("Label","ถัดไป · Next", stretch(), 44)]),
         button("ButtonSkip", box(-300,-760,360,140), "TutorialCanvas","TutorialManager","OnButtonSkip", color=(0.85,0.85,0.85,1), children=[
            label("Label","ข้าม · Skip", stretch(), 44)]),
         obj("BlackImage", [img([0,0,0,1])], rect=stretch()),
      ], rect=stretch())]}
    write("start.json", start)

