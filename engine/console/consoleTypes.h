//-----------------------------------------------------------------------------
// The console type ids and their standard converters.
//
// A type id names how one element of native storage crosses to and from
// text. The ids are fixed: persistent fields and bound variables pass them
// as numbers, and stored files hold the texts. Ids 37, 41 and 42 (data-block
// references) are registered by the modules that define those classes.
//-----------------------------------------------------------------------------
#ifndef _EF_CONSOLETYPES_H_
#define _EF_CONSOLETYPES_H_

#include "console/console.h"

enum ConsoleDynamicTypes
{
   TypeS8 = 0,              ///< unsigned byte integer
   TypeS32 = 1,             ///< signed 32-bit integer ("%d")
   TypeS32Vector = 2,       ///< Vector<S32>
   TypeBool = 3,            ///< one-byte boolean ("1"/"0")
   TypeBoolVector = 4,      ///< Vector<bool>
   TypeF32 = 5,             ///< 32-bit float ("%g")
   TypeF32Vector = 6,       ///< Vector<F32>
   TypeString = 7,          ///< interned string, case-insensitive
   TypeCaseString = 8,      ///< interned string, case kept distinct
   TypeFilename = 9,        ///< interned file name
   TypeEnum = 10,           ///< S32 named through the field's EnumTable
   TypeFlag = 11,           ///< one bit of an S32, chosen by the flag argument
   TypeColorI = 12,         ///< four bytes r g b a
   TypeColorF = 13,         ///< four floats r g b a
   TypeSimObjectPtr = 14,   ///< SimObject*, written as the object's name (or id)
   TypePoint3F = 16,        ///< three floats (object scale)
   TypeMatrixPosition = 20, ///< translation of a 4x4 row-major float matrix
   TypeMatrixRotation = 21, ///< rotation of a 4x4 matrix as axis and angle in degrees
   TypeAudioProfilePtr = 34,      ///< reference to an audio description object
   TypeCannedChatItemPtr = 37,    ///< registered by the chat item module
   TypeDecalDataPtr = 41,         ///< registered by the decal module
   TypeEffectProfilePtr = 42,     ///< registered by the force-feedback module
   TypeAudioEnvironmentPtr = 43,  ///< reference to an audio environment object
};

/// Registers every standard converter above (not 37, 41, 42). Con::init runs
/// it before binding its own variables; calling it again is harmless.
void RegisterCoreTypes();

#endif // _EF_CONSOLETYPES_H_
