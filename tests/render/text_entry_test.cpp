// Typing into an input field in the window: a click focuses it (drawn with a frame and a
// caret), typed text (Thai included) goes in, Backspace edits it instead of going back, and
// Enter ends the typing.

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cstring>

#include "location/location_manager.h"
#include "platform/input_field.h"
#include "window_rig.h"

namespace tg::rendertest {
namespace {

class TextEntry : public WindowRig {
 protected:
  void push(const SDL_Event& e) {
    SDL_Event copy = e;
    SDL_PushEvent(&copy);
    ASSERT_TRUE(window_->pumpEvents(true));
    frames(1);
  }
  void key(Uint32 type, SDL_Keycode sym) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    push(e);
  }
  void typed(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, text, sizeof e.text.text - 1);
    push(e);
  }
  // Whether the window shows the focus colour at a window pixel (top-left origin).
  bool focusColourAt(int x, int y) {
    const auto file = dataDir_ / "focus.png";
    std::string error;
    EXPECT_TRUE(window_->screenshot(file, error)) << error;
    SDL_Surface* raw = IMG_Load(file.c_str());
    if (!raw) return false;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    const auto* p = static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch + x * 4;
    const bool blue = p[2] > 150 && p[2] > p[0] + 80;
    SDL_FreeSurface(s);
    return blue;
  }
  bool caretDrawn() {
    for (const auto& c : session_->engine().drawList().commands())
      if (c.caret) return true;
    return false;
  }
  // The last frame read a back key.
  bool backDelivered() { return session_->engine().input().backKeyReleased(); }
};

TEST_F(TextEntry, ClickFocusesTheFieldAndTypedThaiTextGoesIn) {
  openWindow();
  launchMenu("TH");
  session_->engine().load(2);
  // Past the map's cover, which lifts five frame ends after the scene starts.
  frames(8);
  LocationManager* manager = nullptr;
  for (Component* c : session_->engine().world().components())
    if (auto* m = dynamic_cast<LocationManager*>(c)) manager = m;
  ASSERT_NE(manager, nullptr);
  manager->OnSvaeLocation();
  frames(1);
  InputField* field = manager->survey.fileID.get();
  ASSERT_NE(field, nullptr);
  const auto rect = session_->engine().layout().screenRect(field->gameObject());
  ASSERT_TRUE(rect);
  int ww = 0, wh = 0;
  SDL_GetWindowSize(window_->sdl(), &ww, &wh);
  const float k = static_cast<float>(ww) / 1080.0f;
  SDL_Event click{};
  click.type = SDL_MOUSEBUTTONDOWN;
  click.button.button = SDL_BUTTON_LEFT;
  click.button.x = static_cast<int>(rect->centre().x * k);
  click.button.y = wh - static_cast<int>(rect->centre().y * k);
  push(click);
  click.type = SDL_MOUSEBUTTONUP;
  push(click);
  // Focused: a frame in the focus colour round the field, a caret after its text.
  const int edgeX = click.button.x;
  const int edgeY = wh - static_cast<int>(rect->max.y * k) + 1;
  EXPECT_TRUE(focusColourAt(edgeX, edgeY));
  EXPECT_TRUE(caretDrawn());

  typed("ไซต์");
  typed("12");
  key(SDL_KEYDOWN, SDLK_BACKSPACE);
  key(SDL_KEYUP, SDLK_BACKSPACE);
  EXPECT_EQ(field->text(), "ไซต์1");
  EXPECT_FALSE(backDelivered()) << "Backspace edits the focused field";

  key(SDL_KEYUP, SDLK_RETURN);
  EXPECT_FALSE(focusColourAt(edgeX, edgeY));
  EXPECT_FALSE(caretDrawn());
  typed("x");
  EXPECT_EQ(field->text(), "ไซต์1") << "after Enter nothing is typed into the field";
  // The back key leaves the map, and the field goes with it.
  key(SDL_KEYUP, SDLK_BACKSPACE);
  EXPECT_TRUE(backDelivered()) << "without a focused field Backspace is the back key";
}

}  // namespace
}  // namespace tg::rendertest
