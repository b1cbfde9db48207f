//-----------------------------------------------------------------------------
// The keyboard of the window library: its scan codes as the engine's key
// codes, and the current keyboard layout as the input layer's layout.
//-----------------------------------------------------------------------------
#include "platformPOSIX/posixSDLInput.h"
#include "platformPOSIX/posixSDL.h"
#include "platform/platformKeyboardLayout.h"
#include "platform/platform.h"

namespace
{

const SDLHost::Functions &sdl() { return SDLHost::fn(); }

} // namespace

//-----------------------------------------------------------------------------
// Key codes by the library's scan codes (the keys' positions, named by their
// meaning on a US keyboard); 0 for keys the engine has no code for.
//-----------------------------------------------------------------------------
U16 SDLInput::keyCodeOfScancode(S32 sc)
{
   if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
      return U16(33 + sc - SDL_SCANCODE_A);
   if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9)
      return U16(24 + sc - SDL_SCANCODE_1);
   if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12)
      return U16(87 + sc - SDL_SCANCODE_F1);
   if (sc >= SDL_SCANCODE_F13 && sc <= SDL_SCANCODE_F24)
      return U16(99 + sc - SDL_SCANCODE_F13);
   if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9)
      return U16(71 + sc - SDL_SCANCODE_KP_1);
   switch (sc)
   {
      case SDL_SCANCODE_0:              return 23;
      case SDL_SCANCODE_RETURN:         return 3;
      case SDL_SCANCODE_ESCAPE:         return 9;
      case SDL_SCANCODE_BACKSPACE:      return 1;
      case SDL_SCANCODE_TAB:            return 2;
      case SDL_SCANCODE_SPACE:          return 10;
      case SDL_SCANCODE_MINUS:          return 60;
      case SDL_SCANCODE_EQUALS:         return 61;
      case SDL_SCANCODE_LEFTBRACKET:    return 62;
      case SDL_SCANCODE_RIGHTBRACKET:   return 63;
      case SDL_SCANCODE_BACKSLASH:      return 64;
      case SDL_SCANCODE_NONUSHASH:      return 64;
      case SDL_SCANCODE_SEMICOLON:      return 65;
      case SDL_SCANCODE_APOSTROPHE:     return 66;
      case SDL_SCANCODE_GRAVE:          return 59;
      case SDL_SCANCODE_COMMA:          return 67;
      case SDL_SCANCODE_PERIOD:         return 68;
      case SDL_SCANCODE_SLASH:          return 69;
      case SDL_SCANCODE_CAPSLOCK:       return 8;
      case SDL_SCANCODE_PRINTSCREEN:    return 19;
      case SDL_SCANCODE_SCROLLLOCK:     return 112;
      case SDL_SCANCODE_PAUSE:          return 7;
      case SDL_SCANCODE_INSERT:         return 20;
      case SDL_SCANCODE_HOME:           return 14;
      case SDL_SCANCODE_PAGEUP:         return 12;
      case SDL_SCANCODE_DELETE:         return 21;
      case SDL_SCANCODE_END:            return 13;
      case SDL_SCANCODE_PAGEDOWN:       return 11;
      case SDL_SCANCODE_RIGHT:          return 17;
      case SDL_SCANCODE_LEFT:           return 15;
      case SDL_SCANCODE_DOWN:           return 18;
      case SDL_SCANCODE_UP:             return 16;
      case SDL_SCANCODE_NUMLOCKCLEAR:   return 111;
      case SDL_SCANCODE_KP_DIVIDE:      return 85;
      case SDL_SCANCODE_KP_MULTIPLY:    return 80;
      case SDL_SCANCODE_KP_MINUS:       return 83;
      case SDL_SCANCODE_KP_PLUS:        return 81;
      case SDL_SCANCODE_KP_ENTER:       return 86;
      case SDL_SCANCODE_KP_0:           return 70;
      case SDL_SCANCODE_KP_PERIOD:      return 84;
      case SDL_SCANCODE_KP_COMMA:       return 82;
      case SDL_SCANCODE_NONUSBACKSLASH: return 128;
      case SDL_SCANCODE_APPLICATION:    return 121;
      case SDL_SCANCODE_HELP:           return 22;
      case SDL_SCANCODE_LCTRL:          return KEY_LCONTROL;
      case SDL_SCANCODE_RCTRL:          return KEY_RCONTROL;
      case SDL_SCANCODE_LALT:           return KEY_LALT;
      case SDL_SCANCODE_RALT:           return KEY_RALT;
      case SDL_SCANCODE_LSHIFT:         return KEY_LSHIFT;
      case SDL_SCANCODE_RSHIFT:         return KEY_RSHIFT;
      case SDL_SCANCODE_LGUI:           return 119;
      case SDL_SCANCODE_RGUI:           return 120;
      default:                          return 0;
   }
}

namespace
{

// The library's scan code of a key code (the first whose key code it is).
S32 scancodeOfKeyCode(U16 keyCode)
{
   for (S32 sc = 0; sc < SDL_NUM_SCANCODES; sc++)
      if (SDLInput::keyCodeOfScancode(sc) == keyCode)
         return sc;
   return SDL_SCANCODE_UNKNOWN;
}

//-----------------------------------------------------------------------------
// The current layout. Keys sit on the US layout's scan codes (their
// positions); the character of each key without modifiers is the layout's
// own, from the library's key map. With shift a letter gives its capital and
// a key that matches the US layout its US character; the rest, and the
// AltGr characters, are learnt from the layout's text as keys are typed.
//-----------------------------------------------------------------------------
class HostKeyboardLayout : public KeyboardLayout
{
 public:
   HostKeyboardLayout() { forget(); }

   U8 getScanCode(U16 keyCode) const override { return Input::getUSKeyboardLayout()->getScanCode(keyCode); }

   S32 translate(U8 scanCode, KEY_STATE state, U16 out[2]) override
   {
      U16 keyCode = getKeyCodeOfScan(scanCode);
      if (!keyCode || keyCode > KEY_MAX_LAYOUT || state < STATE_LOWER || state > STATE_GOOFY)
         return 0;
      U16 c = mKnown[keyCode][state] ? mLearnt[keyCode][state] : guess(keyCode, scanCode, state);
      if (!c)
         return 0;
      out[0] = c;
      return 1;
   }

   // A character the layout produced for a key; the table is rebuilt when it is news.
   void learn(U16 keyCode, KEY_STATE state, U16 c)
   {
      if (keyCode > KEY_MAX_LAYOUT || state < STATE_LOWER || state > STATE_GOOFY)
         return;
      if (mKnown[keyCode][state] && mLearnt[keyCode][state] == c)
         return;
      mKnown[keyCode][state] = true;
      mLearnt[keyCode][state] = c;
      if (Input::getAscii(keyCode, state) != c)
         Input::fillAsciiTable();
   }

   void forget() { dMemset(mKnown, 0, sizeof(mKnown)); }

 private:
   static U16 usChar(U8 scanCode, KEY_STATE state)
   {
      U16 us[2] = {0, 0};
      return Input::getUSKeyboardLayout()->translate(scanCode, state, us) == 1 ? us[0] : 0;
   }

   static U16 guess(U16 keyCode, U8 scanCode, KEY_STATE state)
   {
      if (state == STATE_GOOFY)
         return 0;
      U16 usLower = usChar(scanCode, STATE_LOWER);
      U16 lower = usLower;
      S32 sc = scancodeOfKeyCode(keyCode);
      if (sc != SDL_SCANCODE_UNKNOWN && SDLHost::isLoaded())
      {
         SDL_Keycode sym = sdl().SDL_GetKeyFromScancode(SDL_Scancode(sc));
         // Printable characters only: control keys and the keypad keep the US characters.
         if (sym >= 0x20 && sym < 0x10000 && sym != 0x7F)
            lower = U16(sym);
      }
      if (state == STATE_LOWER)
         return lower;
      if (lower == usLower)
         return usChar(scanCode, STATE_UPPER);
      if ((lower >= 'a' && lower <= 'z') || (lower >= 0xE0 && lower <= 0xFE && lower != 0xF7))
         return U16(lower - 0x20);
      return 0;
   }

   U16  mLearnt[KEY_MAX_LAYOUT + 1][3];
   bool mKnown[KEY_MAX_LAYOUT + 1][3];
};

HostKeyboardLayout sgLayout;

} // namespace

void SDLInput::installLayout()
{
   sgLayout.forget();
   Input::setKeyboardLayout(&sgLayout);
}

void SDLInput::removeLayout()
{
   if (Input::getKeyboardLayout() != &sgLayout)
      return;
   Input::setKeyboardLayout(nullptr);
   Input::fillAsciiTable();
}

void SDLInput::layoutChanged()
{
   sgLayout.forget();
   Input::fillAsciiTable();
}

void SDLInput::learnCharacter(U16 keyCode, S32 state, U16 c)
{
   if (Input::getKeyboardLayout() == &sgLayout)
      sgLayout.learn(keyCode, KEY_STATE(state), c);
}

//-----------------------------------------------------------------------------
// Layout text to the event's 16-bit character
//-----------------------------------------------------------------------------
U16 SDLInput::characterOfText(const char *text, U32 size)
{
   U32 chars[2] = {0, 0};
   U32 count = 0;
   U32 i = 0;
   while (i < size && text[i] && count < 2)
   {
      U8 b = U8(text[i]);
      U32 len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
      if (!len || i + len > size)
         return 0;
      U32 cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
      for (U32 k = 1; k < len; k++)
      {
         U8 c = U8(text[i + k]);
         if ((c & 0xC0) != 0x80)
            return 0;
         cp = (cp << 6) | (c & 0x3F);
      }
      chars[count++] = cp;
      i += len;
   }
   U32 c = count >= 2 && chars[1] ? chars[1] : chars[0];
   return c <= 0xFFFF && (c < 0xD800 || c > 0xDFFF) ? U16(c) : 0;
}

