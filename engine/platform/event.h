//-----------------------------------------------------------------------------
// Event records: what the platform hands the application object.
//
// Every record starts with the Event header; `type` selects the record and
// `size` is the byte count of the whole record, header included, which is
// exactly what the journal stores. The layouts are fixed-width so a journal
// written by one build reads back in another.
//-----------------------------------------------------------------------------
#ifndef _EF_EVENT_H_
#define _EF_EVENT_H_

#include "platform/types.h"

/// Values of Event::type.
enum EventType
{
   InputEventType            = 0,
   MouseMoveEventType        = 1,
   PacketReceiveEventType    = 2,
   TimeEventType             = 3,
   QuitEventType             = 4,
   ConsoleEventType          = 5,
   ConnectedReceiveEventType = 6,
   ConnectedAcceptEventType  = 7,
   ConnectedNotifyEventType  = 8,
};

enum
{
   MaxPacketDataSize  = 1500,   ///< datagram payload of packet events
   MaxConsoleLineSize = 512,    ///< characters of a console event
};

/// A datagram peer's address.
struct NetAddress
{
   S32 type;          ///< 0 IPX, 1 IP
   U8  netNum[4];     ///< IPv4 address in network order, or the IPX network
   U8  nodeNum[6];    ///< IPX node
   U16 port;          ///< host order
};

/// Header of every record.
struct Event
{
   U16 type;          ///< an EventType
   U16 size;          ///< bytes of the whole record

   Event() : type(0), size(sizeof(Event)) {}
};

/// A device control changed: key, button, axis or hat.
struct InputEvent : public Event
{
   U32 deviceInst;    ///< which device of its type
   F32 fValue;        ///< axis position or 1.0 / 0.0
   U16 deviceType;    ///< 1 mouse, 2 keyboard, 3 joystick
   U16 objType;       ///< kind of control
   U16 ascii;         ///< character the key produces, or 0
   U16 objInst;       ///< key, button or hat code
   U8  action;        ///< make, break, move
   U8  modifier;      ///< modifier-key bits

   InputEvent() : deviceInst(0), fValue(0), deviceType(0), objType(0), ascii(0), objInst(0),
                  action(0), modifier(0)
   { type = InputEventType; size = sizeof(InputEvent); }
};

struct MouseMoveEvent : public Event
{
   S32 xPos;
   S32 yPos;
   U8  modifier;

   MouseMoveEvent() : xPos(0), yPos(0), modifier(0) { type = MouseMoveEventType; size = sizeof(MouseMoveEvent); }
};

struct PacketReceiveEvent : public Event
{
   NetAddress sourceAddress;
   U8         data[MaxPacketDataSize];

   PacketReceiveEvent() : sourceAddress(), data() { type = PacketReceiveEventType; size = sizeof(PacketReceiveEvent); }
};

struct TimeEvent : public Event
{
   U32 elapsedTime;   ///< milliseconds

   TimeEvent() : elapsedTime(0) { type = TimeEventType; size = sizeof(TimeEvent); }
};

struct QuitEvent : public Event
{
   QuitEvent() { type = QuitEventType; size = sizeof(QuitEvent); }
};

struct ConsoleEvent : public Event
{
   char data[MaxConsoleLineSize];

   ConsoleEvent() : data() { type = ConsoleEventType; size = sizeof(ConsoleEvent); }
};

struct ConnectedAcceptEvent : public Event
{
   U32        portTag;
   U32        connectionTag;
   NetAddress address;

   ConnectedAcceptEvent() : portTag(0), connectionTag(0), address()
   { type = ConnectedAcceptEventType; size = sizeof(ConnectedAcceptEvent); }
};

struct ConnectedReceiveEvent : public Event
{
   U32 tag;
   U8  data[MaxPacketDataSize];

   ConnectedReceiveEvent() : tag(0), data() { type = ConnectedReceiveEventType; size = sizeof(ConnectedReceiveEvent); }
};

struct ConnectedNotifyEvent : public Event
{
   U32 state;
   U32 tag;

   ConnectedNotifyEvent() : state(0), tag(0) { type = ConnectedNotifyEventType; size = sizeof(ConnectedNotifyEvent); }
};

static_assert(sizeof(Event) == 4, "event header layout");
static_assert(sizeof(NetAddress) == 16, "address layout");
static_assert(sizeof(InputEvent) == 24, "input events are journaled as 24 bytes");

#endif // _EF_EVENT_H_
