//-----------------------------------------------------------------------------
// The keyboard layout every host uses: a fixed US layout keyed by the keys'
// meaning.
//
// Scan codes are the PC keyboard's set-1 codes, extended keys with 0x80 set,
// so every key fits the input layer's 256-entry key-state table. The US
// layout has no AltGr characters and no dead keys.
//-----------------------------------------------------------------------------
#include "platform/platformKeyboardLayout.h"

namespace
{

struct USKey
{
   U8   scan;    // set-1 scan code, 0 for a key the keyboard lacks
   char lower;   // character without modifiers
   char upper;   // character with shift
};

// Indexed by key code, 0 to 128.
const USKey sgUSKeys[KEY_MAX_LAYOUT + 1] = {
   {0x00, 0, 0},
   {0x0E, '\b', '\b'},  {0x0F, '\t', '\t'},  {0x1C, '\r', '\r'},     // backspace tab return
   {0x00, 0, 0},        {0x00, 0, 0},        {0x00, 0, 0},           // ctrl alt shift (sides only)
   {0xC5, 0, 0},        {0x3A, 0, 0},        {0x01, 0x1B, 0x1B},     // pause capslock escape
   {0x39, ' ', ' '},    {0xD1, 0, 0},        {0xC9, 0, 0},           // space pagedown pageup
   {0xCF, 0, 0},        {0xC7, 0, 0},        {0xCB, 0, 0},           // end home left
   {0xC8, 0, 0},        {0xCD, 0, 0},        {0xD0, 0, 0},           // up right down
   {0xB7, 0, 0},        {0xD2, 0, 0},        {0xD3, 0, 0},           // print insert delete
   {0x00, 0, 0},                                                     // help
   {0x0B, '0', ')'}, {0x02, '1', '!'}, {0x03, '2', '@'}, {0x04, '3', '#'}, {0x05, '4', '$'},
   {0x06, '5', '%'}, {0x07, '6', '^'}, {0x08, '7', '&'}, {0x09, '8', '*'}, {0x0A, '9', '('},
   {0x1E, 'a', 'A'}, {0x30, 'b', 'B'}, {0x2E, 'c', 'C'}, {0x20, 'd', 'D'}, {0x12, 'e', 'E'},
   {0x21, 'f', 'F'}, {0x22, 'g', 'G'}, {0x23, 'h', 'H'}, {0x17, 'i', 'I'}, {0x24, 'j', 'J'},
   {0x25, 'k', 'K'}, {0x26, 'l', 'L'}, {0x32, 'm', 'M'}, {0x31, 'n', 'N'}, {0x18, 'o', 'O'},
   {0x19, 'p', 'P'}, {0x10, 'q', 'Q'}, {0x13, 'r', 'R'}, {0x1F, 's', 'S'}, {0x14, 't', 'T'},
   {0x16, 'u', 'U'}, {0x2F, 'v', 'V'}, {0x11, 'w', 'W'}, {0x2D, 'x', 'X'}, {0x15, 'y', 'Y'},
   {0x2C, 'z', 'Z'},
   {0x29, '`', '~'},  {0x0C, '-', '_'},  {0x0D, '=', '+'},  {0x1A, '[', '{'},  {0x1B, ']', '}'},
   {0x2B, '\\', '|'}, {0x27, ';', ':'},  {0x28, '\'', '"'}, {0x33, ',', '<'},  {0x34, '.', '>'},
   {0x35, '/', '?'},
   {0x52, '0', 0}, {0x4F, '1', 0}, {0x50, '2', 0}, {0x51, '3', 0}, {0x4B, '4', 0},   // numpad0-4
   {0x4C, '5', 0}, {0x4D, '6', 0}, {0x47, '7', 0}, {0x48, '8', 0}, {0x49, '9', 0},   // numpad5-9
   {0x37, '*', '*'}, {0x4E, '+', '+'}, {0x7E, ',', ','}, {0x4A, '-', '-'},           // mult add sep minus
   {0x53, '.', 0},   {0xB5, '/', '/'}, {0x9C, '\r', '\r'},                           // decimal divide enter
   {0x3B, 0, 0}, {0x3C, 0, 0}, {0x3D, 0, 0}, {0x3E, 0, 0}, {0x3F, 0, 0}, {0x40, 0, 0}, // f1-f6
   {0x41, 0, 0}, {0x42, 0, 0}, {0x43, 0, 0}, {0x44, 0, 0}, {0x57, 0, 0}, {0x58, 0, 0}, // f7-f12
   {0x64, 0, 0}, {0x65, 0, 0}, {0x66, 0, 0}, {0x67, 0, 0}, {0x68, 0, 0}, {0x69, 0, 0}, // f13-f18
   {0x6A, 0, 0}, {0x6B, 0, 0}, {0x6C, 0, 0}, {0x6D, 0, 0}, {0x6E, 0, 0}, {0x76, 0, 0}, // f19-f24
   {0x45, 0, 0}, {0x46, 0, 0},                                                       // numlock scrolllock
   {0x1D, 0, 0}, {0x9D, 0, 0}, {0x38, 0, 0}, {0xB8, 0, 0}, {0x2A, 0, 0}, {0x36, 0, 0}, // modifiers
   {0xDB, 0, 0}, {0xDC, 0, 0}, {0xDD, 0, 0},                                         // windows keys
   {0x00, 0, 0}, {0x00, 0, 0}, {0x00, 0, 0}, {0x00, 0, 0}, {0x00, 0, 0}, {0x00, 0, 0}, // 122-127 unused
   {0x56, '\\', '|'},                                                                // lessthan (102nd key)
};

class USKeyboardLayout : public KeyboardLayout
{
 public:
   U8 getScanCode(U16 keyCode) const override
   {
      return keyCode <= KEY_MAX_LAYOUT ? sgUSKeys[keyCode].scan : 0;
   }

   S32 translate(U8 scanCode, KEY_STATE state, U16 out[2]) override
   {
      U16 keyCode = getKeyCodeOfScan(scanCode);
      if (!keyCode)
         return 0;
      char c = state == STATE_LOWER ? sgUSKeys[keyCode].lower
             : state == STATE_UPPER ? sgUSKeys[keyCode].upper : 0;
      if (!c)
         return 0;
      out[0] = U8(c);
      return 1;
   }
};

USKeyboardLayout sgUSLayout;
KeyboardLayout  *sgLayout = &sgUSLayout;

} // namespace

//-----------------------------------------------------------------------------
// The key code on a scan code, found by searching the layout's own mapping.
//-----------------------------------------------------------------------------
U16 KeyboardLayout::getKeyCodeOfScan(U8 scanCode) const
{
   if (!scanCode)
      return 0;
   for (U16 k = 1; k <= KEY_MAX_LAYOUT; k++)
      if (getScanCode(k) == scanCode)
         return k;
   return 0;
}

KeyboardLayout *Input::getUSKeyboardLayout() { return &sgUSLayout; }
KeyboardLayout *Input::getKeyboardLayout() { return sgLayout; }
void Input::setKeyboardLayout(KeyboardLayout *kl) { sgLayout = kl ? kl : &sgUSLayout; }
