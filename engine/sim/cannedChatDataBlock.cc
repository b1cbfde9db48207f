//-----------------------------------------------------------------------------
// CannedChatItem: fields and the chat item reference type.
//-----------------------------------------------------------------------------
#include "sim/cannedChatDataBlock.h"
#include "console/consoleTypes.h"
#include "console/simManager.h"
#include "core/stringTable.h"

// Registers a data block of chat settings with the console, along with a field type that lets
// other objects refer to one. Script text written to such a field is resolved to a live object
// pointer by the setter, and the getter turns that pointer back into a name.
IMPLEMENT_CO_DATABLOCK_V1(CannedChatItem);

CannedChatItem::CannedChatItem()
{
   // All four strings share one interned empty entry, so none is a null pointer before a script
   // sets it.
   mName      = StringTable->insert("");
   mText      = mName;
   mAudioFile = mName;
   mAnimation = mName;
   mTeamOnly  = false;
   mPlay3D    = false;
}

void CannedChatItem::initPersistFields()
{
   Parent::initPersistFields();
   // Values are written through raw offsets, so each type constant must match its member's C++
   // type.
   addField("name", TypeString, Offset(mName, CannedChatItem));
   addField("text", TypeString, Offset(mText, CannedChatItem));
   addField("audioFile", TypeString, Offset(mAudioFile, CannedChatItem));
   addField("animation", TypeString, Offset(mAnimation, CannedChatItem));
   addField("teamOnly", TypeBool, Offset(mTeamOnly, CannedChatItem));
   addField("play3D", TypeBool, Offset(mPlay3D, CannedChatItem));
}

// The slot holds a pointer, so its element size is a pointer's.
void CannedChatItem::consoleInit()
{
   Con::registerType(TypeCannedChatItemPtr, sizeof(CannedChatItem *), getDataTypeCannedChatItemPtr,
                     setDataTypeCannedChatItemPtr);
}

bool CannedChatItem::onAdd()
{
   return Parent::onAdd();
}

//-----------------------------------------------------------------------------
// The reference type: an item named by its object name (or id).
//-----------------------------------------------------------------------------
const char *getDataTypeCannedChatItemPtr(void *dptr, EnumTable *, BitSet32)
{
   CannedChatItem *item = *static_cast<CannedChatItem **>(dptr);
   // An empty slot and an unnamed item both read as "".
   return item && item->getName() ? item->getName() : "";
}

void setDataTypeCannedChatItemPtr(void *dptr, S32 argc, const char **argv, EnumTable *, BitSet32)
{
   CannedChatItem **slot = static_cast<CannedChatItem **>(dptr);
   // A wrong argument count returns early and keeps the old reference.
   if (argc != 1)
   {
      Con::printf("(TypeCannedChatItemPtr) Can't set multiple args to a single pointer.");
      return;
   }
   const char *name = argv[0] ? argv[0] : "";
   *slot = dynamic_cast<CannedChatItem *>(Sim::findObject(name));
   // By now the slot is already overwritten: an unknown name or an object of another class leaves
   // it null.
   if (!*slot)
      Con::printf("Object \"%s\" is not a CannedChatItem data block", name);
}
