//-----------------------------------------------------------------------------
// Console types: every standard converter through a persistent field, the
// error texts, element indexing, and ids nobody registered.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include "consoleTestEnv.h"
#include "console/consoleObject.h"
#include "console/consoleTypes.h"
#include "core/stringTable.h"
#include "console/simObject.h"
#include "console/simManager.h"

using ConsoleTest::Capture;

// Interns without regard to case, so two spellings of a name give the same pointer.
static StringTableEntry ste(const char *s) { return StringTable->insert(s); }

// An enum field stores the number, not the position in this array: "FAST" matches the second entry
// without regard to case, stores 4 and reads back in the table's spelling, "fast".
static EnumTable::Enums sgModes[] = {{0, "off"}, {4, "fast"}, {9, "Slow"}};
// Static, because the field registered below holds a pointer to it for as long as the class is in
// use.
static EnumTable        sgModeTable(3, sgModes);

// One field of every standard type.
class TypeTestObject : public ConsoleObject
{
   typedef ConsoleObject Parent;

 public:
   U8               mByte = 0;
   S32              mInt = 0;
   S32              mInts[3] = {0, 0, 0};
   Vector<S32>      mIntList;
   bool             mBool = false;
   Vector<bool>     mBoolList;
   F32              mFloat = 0;
   Vector<F32>      mFloatList;
   StringTableEntry mString = nullptr;
   StringTableEntry mCaseString = nullptr;
   StringTableEntry mFile = nullptr;
   S32              mMode = 0;
   S32              mFlags = 0;
   U8               mColorI[4] = {0, 0, 0, 0};
   F32              mColorF[4] = {0, 0, 0, 0};
   F32              mScale[3] = {1, 1, 1};
   // A 4x4 matrix that starts as identity. The position and rotation fields both point at it, and
   // each changes only its own elements.
   F32              mTransform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
   SimObject       *mObject = nullptr;
   void            *mAudio = nullptr;
   void            *mEnvironment = nullptr;

   static void initPersistFields()
   {
      // The parent's fields are registered first, so the class also has everything it inherits.
      Parent::initPersistFields();
      addField("byte", TypeS8, Offset(mByte, TypeTestObject));
      addField("int", TypeS32, Offset(mInt, TypeTestObject));
      // The 3 is the element count. The offset is that of element 0, and the converter moves on by
      // the index it is given.
      addField("ints", TypeS32, Offset(mInts, TypeTestObject), 3);
      addField("intList", TypeS32Vector, Offset(mIntList, TypeTestObject));
      addField("bool", TypeBool, Offset(mBool, TypeTestObject));
      addField("boolList", TypeBoolVector, Offset(mBoolList, TypeTestObject));
      addField("float", TypeF32, Offset(mFloat, TypeTestObject));
      addField("floatList", TypeF32Vector, Offset(mFloatList, TypeTestObject));
      addField("string", TypeString, Offset(mString, TypeTestObject));
      addField("caseString", TypeCaseString, Offset(mCaseString, TypeTestObject));
      addField("file", TypeFilename, Offset(mFile, TypeTestObject));
      // The table goes with the field, because the enum converter has no other way to know the
      // names.
      addField("mode", TypeEnum, Offset(mMode, TypeTestObject), 1, &sgModeTable);
      addField("flags", TypeFlag, Offset(mFlags, TypeTestObject));
      addField("colorI", TypeColorI, Offset(mColorI, TypeTestObject));
      addField("colorF", TypeColorF, Offset(mColorF, TypeTestObject));
      addField("scale", TypePoint3F, Offset(mScale, TypeTestObject));
      addField("position", TypeMatrixPosition, Offset(mTransform, TypeTestObject));
      addField("rotation", TypeMatrixRotation, Offset(mTransform, TypeTestObject));
      addField("object", TypeSimObjectPtr, Offset(mObject, TypeTestObject));
      addField("audioProfile", TypeAudioProfilePtr, Offset(mAudio, TypeTestObject));
      addField("audioEnvironment", TypeAudioEnvironmentPtr, Offset(mEnvironment, TypeTestObject));
   }
   DECLARE_CONOBJECT(TypeTestObject);
};
IMPLEMENT_CONOBJECT(TypeTestObject);

static const AbstractClassRep::Field *field(const char *name)
{
   // Fields are found by interned name, hence ste and not the bare text.
   const AbstractClassRep::Field *f = TypeTestObject::dynClassRep.findField(ste(name));
   EXPECT_NE(f, nullptr) << name;
   return f;
}

static void setField(TypeTestObject &obj, const char *name, std::vector<const char *> args, S32 index = 0, U32 flag = 0)
{
   const AbstractClassRep::Field *f = field(name);
   // Adds the field's byte offset to the object's address, as the console does for a persistent
   // field. A flag of 0 means "use the field's own", so a test cannot pass 0 as a real flag.
   Con::setData(f->type, reinterpret_cast<U8 *>(&obj) + f->offset, index, S32(args.size()), args.data(), f->table,
                flag ? BitSet32(flag) : f->flag);
}

static std::string getField(TypeTestObject &obj, const char *name, S32 index = 0, U32 flag = 0)
{
   const AbstractClassRep::Field *f = field(name);
   return Con::getData(f->type, reinterpret_cast<U8 *>(&obj) + f->offset, index, f->table,
                       flag ? BitSet32(flag) : f->flag);
}

TEST(ConsoleTypes, EveryFieldTypeRoundTripsThroughText)
{
   struct Case
   {
      const char               *field;
      std::vector<const char *> args;
      const char               *text;
   };
   // List types write a space after each element, the last included, and "1 2  3" shows that
   // repeated spaces in the input do not matter. Colors given without alpha get full alpha: 255
   // for bytes and 1.0 for floats. An unknown enum name falls back to "off".
   const Case cases[] = {
      {"byte", {"200"}, "200"},
      {"int", {"-123"}, "-123"},
      {"intList", {"1 2  3"}, "1 2 3 "},
      {"intList", {"4", "5"}, "4 5 "},
      {"bool", {"true"}, "1"},
      {"bool", {"0"}, "0"},
      {"boolList", {"1 0 1"}, "1 0 1 "},
      {"float", {"0.125"}, "0.125"},
      {"floatList", {"0.5 2"}, "0.500000 2.000000 "},
      {"string", {"TypeTestText"}, "TypeTestText"},
      {"caseString", {"MiXeD"}, "MiXeD"},
      {"file", {"data/file.png"}, "data/file.png"},
      {"mode", {"FAST"}, "fast"},
      {"mode", {"unknown"}, "off"},
      {"colorI", {"1 2 3"}, "1 2 3 255"},
      {"colorI", {"9", "8", "7", "6"}, "9 8 7 6"},
      {"colorF", {"0.5 0.25 1"}, "0.500000 0.250000 1.000000 1.000000"},
      {"scale", {"2 3.5 -1"}, "2 3.5 -1"},
      {"scale", {"1", "2", "3"}, "1 2 3"},
      {"position", {"10 20 30"}, "10 20 30"},
      {"rotation", {"0 0 1 90"}, "0 0 1 90"},
      {"rotation", {"1 0 0 0"}, "1 0 0 0"},
      {"audioProfile", {""}, ""},
      {"object", {"noSuchObject"}, ""},
   };
   for (const Case &c : cases)
   {
      // A new object for each case, so no value is left over from the one before.
      TypeTestObject obj;
      setField(obj, c.field, c.args);
      EXPECT_EQ(getField(obj, c.field), c.text) << c.field << " " << c.args[0];
      // Reading back and setting again keeps the value.
      std::string again = getField(obj, c.field);
      // The text goes back as one argument even where the case passed several, so "4 5 " must be
      // read the same as "4", "5".
      setField(obj, c.field, {again.c_str()});
      EXPECT_EQ(getField(obj, c.field), c.text) << c.field << " again";
   }

   // Case-insensitive strings intern to one pointer, case strings do not.
   TypeTestObject obj;
   setField(obj, "string", {"SameName"});
   // Compares pointers, not text: both spellings have to be the same table entry.
   EXPECT_EQ(obj.mString, ste("samename"));
   setField(obj, "caseString", {"SameNameCase"});
   // The second argument asks for a case-sensitive entry, and the field must hold exactly that
   // pointer.
   EXPECT_EQ(obj.mCaseString, StringTable->insert("SameNameCase", true));

   // The transform's position and rotation live in one matrix side by side.
   setField(obj, "position", {"1 2 3"});
   setField(obj, "rotation", {"0 0 1 180"});
   EXPECT_EQ(getField(obj, "position"), "1 2 3");
   // Half a turn about z puts cos 180 = -1 into the first element. The cosine is computed in
   // floating point, so a small tolerance is allowed.
   EXPECT_NEAR(obj.mTransform[0], -1.0f, 1e-6f);
   // The corner element belongs to neither field and must stay 1 for the matrix to remain a valid
   // transform.
   EXPECT_EQ(obj.mTransform[15], 1.0f);
}

TEST(ConsoleTypes, ObjectReferencesFindTheSameObjectAgain)
{
   Sim::startManager();
   SimObject *named = new SimObject;
   named->assignName("typeTestTarget");
   ASSERT_TRUE(named->registerObject());
   SimObject *anonymous = new SimObject;
   ASSERT_TRUE(anonymous->registerObject());

   TypeTestObject obj;
   setField(obj, "object", {"typeTestTarget"});
   EXPECT_EQ(obj.mObject, named);
   // A reference is written as the object's name if it has one and otherwise as its id, so the
   // text can be used to find the same object again.
   EXPECT_EQ(getField(obj, "object"), "typeTestTarget");
   std::string id = std::to_string(anonymous->getId());
   setField(obj, "object", {id.c_str()});
   EXPECT_EQ(obj.mObject, anonymous);
   EXPECT_EQ(getField(obj, "object"), id);
   setField(obj, "object", {""});
   // Empty text clears the reference to null.
   EXPECT_EQ(obj.mObject, nullptr);

   named->deleteObject();
   anonymous->deleteObject();
   Sim::stopManager();
}

TEST(ConsoleTypes, ArraysAndFlagsUseIndexAndFlagArguments)
{
   TypeTestObject obj;
   // The index picks the element: 2 writes mInts[2] and leaves its neighbours alone.
   setField(obj, "ints", {"7"}, 2);
   setField(obj, "ints", {"5"}, 0);
   EXPECT_EQ(obj.mInts[0], 5);
   EXPECT_EQ(obj.mInts[1], 0);
   EXPECT_EQ(obj.mInts[2], 7);
   EXPECT_EQ(getField(obj, "ints", 2), "7");

   // For flag fields the flag argument is a bit mask. Setting 0x4 and then 0x1 gives 4 + 1 = 5,
   // and clearing 0x4 below leaves 1.
   setField(obj, "flags", {"true"}, 0, 0x4);
   setField(obj, "flags", {"TRUE"}, 0, 0x1);
   EXPECT_EQ(obj.mFlags, 5);
   EXPECT_EQ(getField(obj, "flags", 0, 0x4), "true");
   setField(obj, "flags", {"false"}, 0, 0x4);
   EXPECT_EQ(obj.mFlags, 1);
   EXPECT_EQ(getField(obj, "flags", 0, 0x4), "false");
}

TEST(ConsoleTypes, MalformedTextIsReportedAndChangesNothing)
{
   struct Case
   {
      const char               *field;
      std::vector<const char *> args;
      const char               *message;
   };
   // The cases with no arguments reach the converter with argc 0, which the list types refuse.
   // Elsewhere the count is wrong, or the text does not name a valid value.
   const Case cases[] = {
      {"byte", {"1", "2"}, "(TypeU8) Cannot set multiple args to a single S32."},
      {"int", {"1", "2"}, "(TypeS32) Cannot set multiple args to a single S32."},
      {"float", {"1", "2"}, "(TypeF32) Cannot set multiple args to a single F32."},
      {"bool", {"1", "2"}, "(TypeBool) Cannot set multiple args to a single bool."},
      {"string", {"a", "b"}, "(TypeString) Cannot set multiple args to a single string."},
      {"caseString", {"a", "b"}, "(TypeCaseString) Cannot set multiple args to a single string."},
      {"intList", {}, "Vector<S32> must be set as { a, b, c, ... } or \"a b c ...\""},
      {"floatList", {}, "Vector<F32> must be set as { a, b, c, ... } or \"a b c ...\""},
      {"boolList", {}, "Vector<bool> must be set as { a, b, c, ... } or \"a b c ...\""},
      {"flags", {"maybe"}, "flag must be true or false"},
      {"colorI", {"1 2"}, "Color must be set as { r, g, b [,a] }"},
      {"colorF", {"1", "2"}, "Color must be set as { r, g, b [,a] }"},
      {"scale", {"1 2"}, "Point3F must be set as { x, y, z } or \"x y z\""},
      {"object", {"a", "b"}, "(TypeSimObjectPtr) Cannot set multiple args to a single S32."},
      {"audioProfile", {"someProfile"}, "Object \"someProfile\" is not a member of the expected data block class"},
   };
   for (const Case &c : cases)
   {
      TypeTestObject obj;
      // Read before the Capture begins, so only messages from setField are compared.
      std::string before = getField(obj, c.field);
      Capture cap;
      setField(obj, c.field, c.args);
      // Comparing the joined text also shows that the error is reported once and not repeated.
      EXPECT_EQ(cap.all(), c.message) << c.field;
      EXPECT_EQ(getField(obj, c.field), before) << c.field;
   }
}

TEST(ConsoleTypes, UnregisteredIdsAreHarmless)
{
   // A recognizable value: it must still be 5 after setData has been called with "1" on a type
   // that does not exist.
   S32 storage = 5;
   const char *arg = "1";
   for (S32 id : {37, 41, 42, 200, 255, -1, 256, 100000})
   {
      if (Con::isTypeRegistered(id))
         continue;   // registered by a module linked into this program
      // Reading through an unregistered id gives an empty string and not null, so the result can
      // be used as text.
      EXPECT_STREQ(Con::getData(id, &storage, 0), "") << id;
      Capture cap;
      Con::setData(id, &storage, 0, 1, &arg);
      // Writing is the call that reports the unknown id, with one message, and it leaves the
      // storage alone.
      EXPECT_EQ(cap.messages().size(), 1u) << id;
      EXPECT_EQ(storage, 5);
      EXPECT_EQ(Con::getTypeSize(id), 0);
   }
   EXPECT_EQ(Con::getTypeSize(TypeS32), 4);
   // Sixteen floats of four bytes each: the size is that of the whole matrix, although the field
   // shows only its rotation.
   EXPECT_EQ(Con::getTypeSize(TypeMatrixRotation), 64);
}
