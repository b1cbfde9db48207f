//-----------------------------------------------------------------------------
// CannedChatItem: one entry of a menu of ready-made chat messages, declared
// by scripts as a data block: its name, text, sound file and animation, and
// whether it goes to the team only and plays in 3-D. It has no network form
// of its own, so its fields stay on the server.
//-----------------------------------------------------------------------------
#ifndef _EF_CANNEDCHATDATABLOCK_H_
#define _EF_CANNEDCHATDATABLOCK_H_

#include "console/simDatablock.h"

class CannedChatItem : public SimDataBlock
{
   typedef SimDataBlock Parent;

 public:
   StringTableEntry mName;        ///< "name"
   StringTableEntry mText;        ///< "text"
   StringTableEntry mAudioFile;   ///< "audioFile"
   StringTableEntry mAnimation;   ///< "animation"
   bool             mTeamOnly;    ///< "teamOnly"
   bool             mPlay3D;      ///< "play3D"

   CannedChatItem();              // every field empty or false
   DECLARE_CONOBJECT(CannedChatItem);
   static void initPersistFields();   // the six fields
   static void consoleInit();         // the chat item reference type

   bool onAdd() override;             // the data block's
};

const char *getDataTypeCannedChatItemPtr(void *dptr, EnumTable *tbl, BitSet32 flag);   // the item's name, or ""
void setDataTypeCannedChatItemPtr(void *dptr, S32 argc, const char **argv, EnumTable *tbl, BitSet32 flag);  // by name or id

#endif // _EF_CANNEDCHATDATABLOCK_H_
