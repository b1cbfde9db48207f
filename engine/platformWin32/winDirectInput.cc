//-----------------------------------------------------------------------------
// DirectInput behind the input layer. DirectInput is loaded when the device
// manager starts (a machine without it runs with input disabled); each
// device it reports is read in buffered mode. A device is read only while
// the application has a window to share it with, in the background and
// without exclusive use, so the desktop keeps its keyboard and mouse.
//-----------------------------------------------------------------------------
#define DIRECTINPUT_VERSION 0x0800
#include "platformWin32/platformWin32.h"
#include "platformWin32/winDirectInput.h"
#include "platform/platformInputDevice.h"
#include "platform/platformKeyboardLayout.h"
#include <climits>
#include <dinput.h>

namespace
{
typedef HRESULT(WINAPI *DirectInputCreateFn)(HINSTANCE, DWORD, REFIID, LPVOID *, LPUNKNOWN);

HMODULE         sgLibrary = nullptr;
IDirectInput8A *sgDirectInput = nullptr;

const DWORD csm_bufferSize = 64;   // changes kept between two polls

// One system device and the data offset of each of its device's controls.
struct SystemDevice
{
   DInputDevice          *device;
   IDirectInputDevice8A  *system;
   DWORD                  offsets[64];
   U32                    offsetCount;
};
SystemDevice sgSystem[16];
U32          sgSystemCount = 0;

SystemDevice *findSystem(DInputDevice *device)
{
   for (U32 i = 0; i < sgSystemCount; i++)
      if (sgSystem[i].device == device)
         return &sgSystem[i];
   return nullptr;
}

// Joystick controls, enumerated in the device's own order.
struct JoystickObjects
{
   IDirectInputDevice8A *system;
   DInputObject          objects[64];
   DWORD                 offsets[64];
   U32                   count;
   U32                   buttons, povs;
};

U16 axisType(const GUID &g)
{
   if (g == GUID_XAxis)  return SI_XAXIS;
   if (g == GUID_YAxis)  return SI_YAXIS;
   if (g == GUID_ZAxis)  return SI_ZAXIS;
   if (g == GUID_RxAxis) return SI_RXAXIS;
   if (g == GUID_RyAxis) return SI_RYAXIS;
   if (g == GUID_RzAxis) return SI_RZAXIS;
   if (g == GUID_Slider) return SI_SLIDER;
   return 0;
}

// The data offset of each axis in the standard joystick record.
DWORD axisOffset(U16 type, U32 sliderIndex)
{
   switch (type)
   {
      case SI_XAXIS:  return DIJOFS_X;
      case SI_YAXIS:  return DIJOFS_Y;
      case SI_ZAXIS:  return DIJOFS_Z;
      case SI_RXAXIS: return DIJOFS_RX;
      case SI_RYAXIS: return DIJOFS_RY;
      case SI_RZAXIS: return DIJOFS_RZ;
      default:        return DIJOFS_SLIDER(sliderIndex);
   }
}

BOOL CALLBACK joystickObject(LPCDIDEVICEOBJECTINSTANCEA obj, LPVOID user)
{
   JoystickObjects &j = *static_cast<JoystickObjects *>(user);
   if (j.count == 64)
      return DIENUM_STOP;
   DInputObject o = {SI_NONE, 0, INT_MIN, INT_MAX};
   DWORD offset = 0xFFFFFFFF;
   if (U16 type = axisType(obj->guidType))
   {
      U32 sliders = 0;
      for (U32 i = 0; i < j.count; i++)
         sliders += j.objects[i].type == SI_SLIDER;
      o.type = type;
      o.inst = U16(j.count);
      offset = axisOffset(type, sliders);
      DIPROPRANGE range = {};
      range.diph.dwSize = sizeof(range);
      range.diph.dwHeaderSize = sizeof(range.diph);
      range.diph.dwObj = obj->dwType;
      range.diph.dwHow = DIPH_BYID;
      if (SUCCEEDED(j.system->GetProperty(DIPROP_RANGE, &range.diph)))
      {
         o.min = range.lMin;
         o.max = range.lMax;
      }
   }
   else if (obj->guidType == GUID_Button && j.buttons < 32)
   {
      o.type = SI_BUTTON;
      o.inst = U16(j.buttons);
      offset = DIJOFS_BUTTON(j.buttons++);
   }
   else if (obj->guidType == GUID_POV && j.povs < 4)
   {
      o.type = SI_POV;
      o.inst = U16(j.povs);
      offset = DIJOFS_POV(j.povs++);
   }
   j.objects[j.count] = o;
   j.offsets[j.count++] = offset;
   return DIENUM_CONTINUE;
}

struct Enumeration
{
   DInputDevice **out;
   U32            room, count;
   U32            keyboards, mice, joysticks;
};

bool addSystem(DInputDevice *device, IDirectInputDevice8A *system, const DWORD *offsets, U32 offsetCount)
{
   if (sgSystemCount == 16)
      return false;
   SystemDevice &s = sgSystem[sgSystemCount++];
   s.device = device;
   s.system = system;
   s.offsetCount = offsetCount;
   for (U32 i = 0; i < offsetCount; i++)
      s.offsets[i] = offsets[i];
   DIPROPDWORD buffer = {};
   buffer.diph.dwSize = sizeof(buffer);
   buffer.diph.dwHeaderSize = sizeof(buffer.diph);
   buffer.diph.dwHow = DIPH_DEVICE;
   buffer.dwData = csm_bufferSize;
   system->SetProperty(DIPROP_BUFFERSIZE, &buffer.diph);
   return true;
}

BOOL CALLBACK deviceFound(LPCDIDEVICEINSTANCEA inst, LPVOID user)
{
   Enumeration &e = *static_cast<Enumeration *>(user);
   if (e.count == e.room || sgSystemCount == 16)
      return DIENUM_STOP;
   const BYTE kind = GET_DIDEVICE_TYPE(inst->dwDevType);
   IDirectInputDevice8A *system = nullptr;
   if (FAILED(sgDirectInput->CreateDevice(inst->guidInstance, &system, nullptr)))
      return DIENUM_CONTINUE;

   DInputDevice *device = nullptr;
   if (kind == DI8DEVTYPE_KEYBOARD && SUCCEEDED(system->SetDataFormat(&c_dfDIKeyboard)))
   {
      device = DInputDevice::createKeyboard(e.keyboards++);
      addSystem(device, system, nullptr, 0);
   }
   else if (kind == DI8DEVTYPE_MOUSE && SUCCEEDED(system->SetDataFormat(&c_dfDIMouse)))
   {
      device = DInputDevice::createMouse(e.mice++);
      const DWORD offsets[] = {DIMOFS_X, DIMOFS_Y, DIMOFS_Z, DIMOFS_BUTTON0, DIMOFS_BUTTON1, DIMOFS_BUTTON2};
      addSystem(device, system, offsets, 6);
   }
   else if ((kind == DI8DEVTYPE_JOYSTICK || kind == DI8DEVTYPE_GAMEPAD) &&
            SUCCEEDED(system->SetDataFormat(&c_dfDIJoystick)))
   {
      JoystickObjects j = {};
      j.system = system;
      system->EnumObjects(joystickObject, &j, DIDFT_AXIS | DIDFT_BUTTON | DIDFT_POV);
      device = new DInputDevice(JoystickDeviceType, e.joysticks++, j.objects, j.count);
      addSystem(device, system, j.offsets, j.count);
   }
   if (!device)
   {
      system->Release();
      return DIENUM_CONTINUE;
   }
   e.out[e.count++] = device;
   return DIENUM_CONTINUE;
}
} // namespace

U32 WinDirectInput::enumerate(DInputDevice **out, U32 room)
{
   if (!sgDirectInput)
   {
      if (!sgLibrary)
         sgLibrary = LoadLibraryA("dinput8.dll");
      DirectInputCreateFn create =
         sgLibrary ? reinterpret_cast<DirectInputCreateFn>(reinterpret_cast<void *>(GetProcAddress(sgLibrary, "DirectInput8Create")))
                   : nullptr;
      HINSTANCE module = winState.appInstance ? winState.appInstance : GetModuleHandleA(nullptr);
      if (!create || FAILED(create(module, DIRECTINPUT_VERSION, IID_IDirectInput8A,
                                   reinterpret_cast<void **>(&sgDirectInput), nullptr)))
      {
         sgDirectInput = nullptr;
         return 0;
      }
   }
   Enumeration e = {out, room, 0, 0, 0, 0};
   sgDirectInput->EnumDevices(DI8DEVCLASS_ALL, deviceFound, &e, DIEDFL_ATTACHEDONLY);
   return e.count;
}

bool WinDirectInput::acquire(DInputDevice *device)
{
   SystemDevice *s = findSystem(device);
   if (!s)
      return true;
   if (!winState.appWindow)
      return false;   // nothing to share the device with yet
   s->system->SetCooperativeLevel(winState.appWindow, DISCL_BACKGROUND | DISCL_NONEXCLUSIVE);
   return SUCCEEDED(s->system->Acquire());
}

void WinDirectInput::unacquire(DInputDevice *device)
{
   if (SystemDevice *s = findSystem(device))
      s->system->Unacquire();
}

void WinDirectInput::poll(DInputDevice *device)
{
   SystemDevice *s = findSystem(device);
   if (!s)
      return;
   DIDEVICEOBJECTDATA data[csm_bufferSize];
   DWORD n = csm_bufferSize;
   HRESULT hr = s->system->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), data, &n, 0);
   if (hr == DIERR_INPUTLOST || hr == DIERR_NOTACQUIRED)
   {
      // Taken away (the window lost the desktop for a moment): take it again next time.
      s->system->Acquire();
      return;
   }
   if (FAILED(hr))
      return;
   KeyboardLayout *layout = Input::getKeyboardLayout();
   for (DWORD i = 0; i < n; i++)
   {
      S32 index = -1;
      if (device->getType() == KeyboardDeviceType)
      {
         // The offset is the key's scan code; its key code names the control.
         U16 keyCode = layout->getKeyCodeOfScan(U8(data[i].dwOfs));
         index = keyCode ? device->findObject(SI_KEY, keyCode) : -1;
      }
      else
         for (U32 k = 0; k < s->offsetCount; k++)
            if (s->offsets[k] == data[i].dwOfs)
            {
               index = S32(k);
               break;
            }
      if (index >= 0)
         device->queueData(U32(index), S32(data[i].dwData));
   }
}

void WinDirectInput::release(DInputDevice *device)
{
   for (U32 i = 0; i < sgSystemCount; i++)
      if (sgSystem[i].device == device)
      {
         sgSystem[i].system->Unacquire();
         sgSystem[i].system->Release();
         sgSystem[i] = sgSystem[--sgSystemCount];
         return;
      }
}
