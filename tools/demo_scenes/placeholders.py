"""Scenes that have no controllers of their own yet: a title and a way back."""
from common import *

def placeholder(title_th, title_en, with_menu_canvas=False):
    comps=[{"type":"Canvas"},{"type":"SceneExit","targetScene":1}]
    kids=[obj("Background",[img([0.9,0.92,0.95,1])],rect=stretch()),
        label("Title", title_th, box(0,200,900,140), 60),
        label("TitleEN", title_en, box(0,60,900,120), 48),
        button("ButtonBack", box(0,-600,500,160), "MainCanvas", "SceneExit", "OnButtonBack", color=(0.85,0.85,0.85,1), children=[label("Label","กลับ · Back",stretch(),48)])]
    if with_menu_canvas:
        # The map's canvas carries the cover that later controllers show before leaving.
        comps.append({"type":"CanvasManager","blockObj":"MainCanvas/BlockObj","isMainMenu":True,"isMainScene":False})
        kids.append(obj("BlockObj",[img([0,0,0,1])],rect=stretch()))
    return {"objects":[obj("MainCanvas",comps,kids, rect=stretch(), tag="MainCanvas")]}


def build_map():
    write("map.json", placeholder("แผนที่", "Map", True))


def build_guide():
    write("guide.json", placeholder("ไกด์เสมือน", "Virtual guide"))


def build_viewer():
    write("viewer.json", placeholder("ภาพ 360 องศา", "360-degree viewer"))


def build_ar():
    write("ar.json", placeholder("กล้อง", "Camera view"))
