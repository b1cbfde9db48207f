//-----------------------------------------------------------------------------
// The standard console type converters.
//
// Get converters return text in one shared buffer of this module (used
// before the next conversion, like every console result); set converters
// parse their arguments into native storage and report malformed text
// through the console.
//-----------------------------------------------------------------------------
#include <cmath>
#include "console/consoleTypes.h"
#include "console/consoleObject.h"
#include "core/stringTable.h"
#include "core/tVector.h"
#include "console/simObject.h"
#include "console/simManager.h"

//-----------------------------------------------------------------------------
// The shared result buffer, grown to fit (list types have no length limit).

static char *sgTypeBuffer = nullptr;
// Capacity of sgTypeBuffer in bytes; it grows and is not reduced.
static U32   sgTypeBufferSize = 0;

// Returns the shared buffer with room for at least size bytes, terminator included. Capacity is
// rounded up to a multiple of 256, so a request for 300 allocates 512. Growing can move the block,
// which invalidates pointers handed out earlier, not just their contents.
static char *typeBuffer(U32 size)
{
   if (size > sgTypeBufferSize)
   {
      sgTypeBufferSize = (size + 255) & ~255u;
      sgTypeBuffer = static_cast<char *>(dRealloc(sgTypeBuffer, sgTypeBufferSize));
   }
   return sgTypeBuffer;
}

static const char *formatOne(const char *fmt, F64 v)
{
   char *buf = typeBuffer(64);
   dSprintf(buf, 64, fmt, v);
   return buf;
}

static const char *formatInt(S32 v)
{
   // The longest value, -2147483648, takes 11 characters and a terminator.
   char *buf = typeBuffer(32);
   dSprintf(buf, 32, "%d", v);
   return buf;
}

//-----------------------------------------------------------------------------
// Scalars

static const char *getDataTypeS8(void *dptr, EnumTable *, BitSet32) { return formatInt(*static_cast<U8 *>(dptr)); }
// Storage is one unsigned byte, so the value keeps its low eight bits: "-1" is stored as 255 and
// reads back as "255".
static void setDataTypeS8(void *dptr, S32 argc, const char **argv, EnumTable *, BitSet32)
{
   if (argc == 1)
      *static_cast<U8 *>(dptr) = U8(dAtoi(argv[0]));
   else
      Con::printf("(TypeU8) Cannot set multiple args to a single S32.");
}

static const char *getDataTypeS32(void *dptr, EnumTable *, BitSet32) { return formatInt(*static_cast<S32 *>(dptr)); }
// As in the other scalar setters, a wrong argument count prints a message and leaves the stored
// value alone.
static void setDataTypeS32(void *dptr, S32 argc, const char **argv, EnumTable *, BitSet32)
{
   if (argc == 1)
      *static_cast<S32 *>(dptr) = dAtoi(argv[0]);
   else
      Con::printf("(TypeS32) Cannot set multiple args to a single S32.");
}

// "%g" keeps six significant digits, so 1234567 reads as "1.23457e+06" and setting that text back
// gives 1234570.
static const char *getDataTypeF32(void *dptr, EnumTable *, BitSet32) { return formatOne("%g", *static_cast<F32 *>(dptr)); }
static void setDataTypeF32(void *dptr, S32 argc, const char **argv, EnumTable *, BitSet32)
{
   if (argc == 1)
      *static_cast<F32 *>(dptr) = dAtof(argv[0]);
   else
      Con::printf("(TypeF32) Cannot set multiple args to a single F32.");
}

static const char *getDataTypeBool(void *dptr, EnumTable *, BitSet32) { return *static_cast<bool *>(dptr) ? "1" : "0"; }
static void setDataTypeBool(void *dptr, S32 argc, const char **argv, EnumTable *, BitSet32)
{
   if (argc == 1)
      *static_cast<bool *>(dptr) = dAtob(argv[0]);
   else
      Con::printf("(TypeBool) Cannot set multiple args to a single bool.");
}

//-----------------------------------------------------------------------------
// Interned strings

static const char *getDataTypeString(void *dptr, EnumTable *, BitSet32)
{
   // The field holds a pointer to interned text, not a character array. A field that was never set
   // may be null and reads as empty text.
   StringTableEntry s = *static_cast<StringTableEntry *>(dptr);
   return s ? s : "";
}
static void setDataTypeString(void *dptr, S32 argc, const char **argv, EnumTable *, BitSet32)
{
   if (argc == 1)
      *static_cast<StringTableEntry *>(dptr) = StringTable->insert(argv[0]);
   else
      Con::printf("(TypeString) Cannot set multiple args to a single string.");
}

// Differs from setDataTypeString in the extra argument to insert. Reading needs no counterpart,
// since both kinds store a plain string table pointer and share getDataTypeString.
static void setDataTypeCaseString(void *dptr, S32 argc, const char **argv, EnumTable *, BitSet32)
{
   if (argc == 1)
      *static_cast<StringTableEntry *>(dptr) = StringTable->insert(argv[0], true);
   else
      Con::printf("(TypeCaseString) Cannot set multiple args to a single string.");
}

// Stores the text as given; no path is expanded or checked here.
static void setDataTypeFilename(void *dptr, S32 argc, const char **argv, EnumTable *, BitSet32)
{
   if (argc == 1)
      *static_cast<StringTableEntry *>(dptr) = StringTable->insert(argv[0]);
   else
      Con::printf("(TypeFilename) Cannot set multiple args to a single filename.");
}

//-----------------------------------------------------------------------------
// Enumerations and flags

static const char *getDataTypeEnum(void *dptr, EnumTable *tbl, BitSet32)
{
   // The member is read as a 32-bit integer, so an enumerated field must have that size. If
   // several labels share a value, the first in the table is returned.
   S32 value = *static_cast<S32 *>(dptr);
   if (tbl)
      for (S32 i = 0; i < tbl->size; i++)
         if (tbl->table[i].index == value)
            return tbl->table[i].label;
   // Reached when there is no table or the value is not listed in it.
   return "";
}
static void setDataTypeEnum(void *dptr, S32 argc, const char **argv, EnumTable *tbl, BitSet32)
{
   if (argc != 1 || !tbl)
      return;
   // A label that matches nothing stores 0, with no message. A wrong argument count or a missing
   // table, by contrast, leaves the field as it was.
   S32 value = 0;
   for (S32 i = 0; i < tbl->size; i++)
      if (!dStricmp(argv[0], tbl->table[i].label))
      {
         value = tbl->table[i].index;
         break;
      }
   *static_cast<S32 *>(dptr) = value;
}

static const char *getDataTypeFlag(void *dptr, EnumTable *, BitSet32 flag)
{
   // One set bit of the mask is enough: with mask 6, a word holding 2 reads "true".
   return (*static_cast<S32 *>(dptr) & S32(U32(flag))) ? "true" : "false";
}
static void setDataTypeFlag(void *dptr, S32 argc, const char **argv, EnumTable *, BitSet32 flag)
{
   // Several flag fields can share one word, so just the bits in the mask change. With mask 2, a
   // word of 5 becomes 7 on "true" and returns to 5 on "false".
   S32 &bits = *static_cast<S32 *>(dptr);
   if (argc == 1 && !dStricmp(argv[0], "true"))
      bits |= S32(U32(flag));
   else if (argc == 1 && !dStricmp(argv[0], "false"))
      bits &= ~S32(U32(flag));
   else
      Con::printf("flag must be true or false");
}

//-----------------------------------------------------------------------------
// Lists: either one argument holding "a b c ..." or one argument per element.

template <class T> static T    parseElement(const char *s);
// These specialisations let setVector serve all three list types. The general template has no
// body, so a new element type needs its own version here.
template <> S32  parseElement<S32>(const char *s)  { return dAtoi(s); }
template <> F32  parseElement<F32>(const char *s)  { return dAtof(s); }
template <> bool parseElement<bool>(const char *s) { return dAtob(s); }

// Replaces the whole list rather than appending. dptr must point to a Vector of exactly T, because
// the cast is unchecked; the type name is used just for the message. With no arguments the list is
// kept and the message printed.
template <class T>
static void setVector(void *dptr, S32 argc, const char **argv, const char *typeName)
{
   Vector<T> *vec = static_cast<Vector<T> *>(dptr);
   if (argc == 1)
   {
      // Cleared before parsing, so an empty or blank string yields an empty list.
      vec->clear();
      const char *p = argv[0];
      char        word[256];
      for (;;)
      {
         while (*p == ' ' || *p == '\t' || *p == '\n')
            p++;
         if (!*p)
            break;
         U32 n = 0;
         while (p[n] && p[n] != ' ' && p[n] != '\t' && p[n] != '\n')
            n++;
         // A word longer than 255 characters is cut for parsing, but p later advances by the full
         // length n. A 300-character word therefore gives one element, not a second one from its
         // tail.
         U32 copy = getMin<U32>(n, sizeof(word) - 1);
         dMemcpy(word, p, copy);
         word[copy] = 0;
         vec->push_back(parseElement<T>(word));
         p += n;
      }
   }
   else if (argc > 1)
   {
      vec->clear();
      // Here an argument is one element and is not split at spaces.
      for (S32 i = 0; i < argc; i++)
         vec->push_back(parseElement<T>(argv[i]));
   }
   else
      Con::printf("%s must be set as { a, b, c, ... } or \"a b c ...\"", typeName);
}

static const char *getDataTypeS32Vector(void *dptr, EnumTable *, BitSet32)
{
   Vector<S32> *vec = static_cast<Vector<S32> *>(dptr);
   // Thirteen bytes cover the longest element: 11 characters, a space and a terminator. The extra
   // byte holds the terminator of an empty list.
   char *buf = typeBuffer(vec->size() * 13 + 1);
   buf[0] = 0;
   char *p = buf;
   // dSprintf's result leaves out the terminator, so each element overwrites the one before it.
   // The elements 1 and -2 give "1 -2 ", with a trailing space that setVector skips when reading
   // the text back.
   for (U32 i = 0; i < vec->size(); i++)
      p += dSprintf(p, 13, "%d ", (*vec)[i]);
   return buf;
}
static void setDataTypeS32Vector(void *dptr, S32 argc, const char **argv, EnumTable *, BitSet32)
{
   setVector<S32>(dptr, argc, argv, "Vector<S32>");
}

static const char *getDataTypeF32Vector(void *dptr, EnumTable *, BitSet32)
{
   Vector<F32> *vec = static_cast<Vector<F32> *>(dptr);
   // "%f" of the largest float runs to 47 characters.
   char *buf = typeBuffer(vec->size() * 50 + 1);
   buf[0] = 0;
   char *p = buf;
   // "%f" writes six decimals, unlike the "%g" of a single float, so an element of 0.0000001 comes
   // out as "0.000000".
   for (U32 i = 0; i < vec->size(); i++)
      p += dSprintf(p, 50, "%f ", F64((*vec)[i]));
   return buf;
}
static void setDataTypeF32Vector(void *dptr, S32 argc, const char **argv, EnumTable *, BitSet32)
{
   setVector<F32>(dptr, argc, argv, "Vector<F32>");
}

static const char *getDataTypeBoolVector(void *dptr, EnumTable *, BitSet32)
{
   Vector<bool> *vec = static_cast<Vector<bool> *>(dptr);
   // An element needs two bytes, a digit and a space. The limit of 3 passed below includes the
   // terminator, which lands on the next element's first byte or, after the last, on the extra
   // byte. Two elements use exactly 5 bytes.
   char *buf = typeBuffer(vec->size() * 2 + 1);
   buf[0] = 0;
   char *p = buf;
   for (U32 i = 0; i < vec->size(); i++)
      p += dSprintf(p, 3, "%d ", S32((*vec)[i]));
   return buf;
}
static void setDataTypeBoolVector(void *dptr, S32 argc, const char **argv, EnumTable *, BitSet32)
{
   setVector<bool>(dptr, argc, argv, "Vector<bool>");
}

//-----------------------------------------------------------------------------
// Colours: "r g b [a]" in one argument, or three or four arguments.

static void setDataTypeColorF(void *dptr, S32 argc, const char **argv, EnumTable *, BitSet32)
{
   F32 *c = static_cast<F32 *>(dptr);
   // Alpha starts opaque and stays so when three components are given: "1 0.5 0" stores 1, 0.5, 0,
   // 1. Parsing goes into locals, so text that fails halfway leaves the stored colour unchanged.
   F32  r = 0, g = 0, b = 0, a = 1;
   if (argc == 1 && dSscanf(argv[0], "%f %f %f %f", &r, &g, &b, &a) >= 3)
      ;
   else if (argc == 3 || argc == 4)
   {
      r = dAtof(argv[0]);
      g = dAtof(argv[1]);
      b = dAtof(argv[2]);
      if (argc == 4)
         a = dAtof(argv[3]);
   }
   else
   {
      Con::printf("Color must be set as { r, g, b [,a] }");
      return;
   }
   c[0] = r;
   c[1] = g;
   c[2] = b;
   c[3] = a;
}
static const char *getDataTypeColorF(void *dptr, EnumTable *, BitSet32)
{
   const F32 *c = static_cast<const F32 *>(dptr);
   char *buf = typeBuffer(200);
   dSprintf(buf, 200, "%f %f %f %f", F64(c[0]), F64(c[1]), F64(c[2]), F64(c[3]));
   return buf;
}

static void setDataTypeColorI(void *dptr, S32 argc, const char **argv, EnumTable *, BitSet32)
{
   U8 *c = static_cast<U8 *>(dptr);
   // The components are parsed as full integers because "%d" writes an int; they are narrowed to
   // bytes at the end. Here opaque alpha is 255, not 1.
   S32 r = 0, g = 0, b = 0, a = 255;
   if (argc == 1 && dSscanf(argv[0], "%d %d %d %d", &r, &g, &b, &a) >= 3)
      ;
   else if (argc == 3 || argc == 4)
   {
      r = dAtoi(argv[0]);
      g = dAtoi(argv[1]);
      b = dAtoi(argv[2]);
      if (argc == 4)
         a = dAtoi(argv[3]);
   }
   else
   {
      Con::printf("Color must be set as { r, g, b [,a] }");
      return;
   }
   // Narrowing keeps the low eight bits and does not clamp, so 300 becomes 44.
   c[0] = U8(r);
   c[1] = U8(g);
   c[2] = U8(b);
   c[3] = U8(a);
}
static const char *getDataTypeColorI(void *dptr, EnumTable *, BitSet32)
{
   const U8 *c = static_cast<const U8 *>(dptr);
   char *buf = typeBuffer(64);
   dSprintf(buf, 64, "%d %d %d %d", c[0], c[1], c[2], c[3]);
   return buf;
}

//-----------------------------------------------------------------------------
// Points and transforms. A transform is 16 floats, row-major, translation in
// elements 3, 7 and 11; its rotation is written as axis and angle (degrees).

static bool parseFloats(S32 argc, const char **argv, F32 *out, S32 count)
{
   // Fills out with count floats, from one string or from one argument per value. On failure out
   // may already be partly written, which is why callers pass a local array and copy it after
   // success.
   if (argc == 1)
   {
      const char *p = argv[0];
      for (S32 i = 0; i < count; i++)
      {
         // "%n" stores how many characters were consumed and is not counted in the result, hence
         // the comparison with 1. For "1 2 3" the first pass uses 1 character and the second 2,
         // since "%f" skips leading blanks.
         S32 used = 0;
         if (dSscanf(p, "%f%n", &out[i], &used) != 1)
            return false;
         p += used;
      }
      // Text after the last wanted number is not looked at.
      return true;
   }
   if (argc != count)
      return false;
   for (S32 i = 0; i < count; i++)
      out[i] = dAtof(argv[i]);
   return true;
}

static const char *getDataTypePoint3F(void *dptr, EnumTable *, BitSet32)
{
   const F32 *p = static_cast<const F32 *>(dptr);
   char *buf = typeBuffer(128);
   dSprintf(buf, 128, "%g %g %g", F64(p[0]), F64(p[1]), F64(p[2]));
   return buf;
}
static void setDataTypePoint3F(void *dptr, S32 argc, const char **argv, EnumTable *, BitSet32)
{
   F32 v[3];
   if (!parseFloats(argc, argv, v, 3))
   {
      Con::printf("Point3F must be set as { x, y, z } or \"x y z\"");
      return;
   }
   // Relies on the point being three consecutive floats.
   dMemcpy(dptr, v, sizeof(v));
}

static const char *getDataTypeMatrixPosition(void *dptr, EnumTable *, BitSet32)
{
   const F32 *m = static_cast<const F32 *>(dptr);
   char *buf = typeBuffer(128);
   dSprintf(buf, 128, "%g %g %g", F64(m[3]), F64(m[7]), F64(m[11]));
   return buf;
}
static void setDataTypeMatrixPosition(void *dptr, S32 argc, const char **argv, EnumTable *, BitSet32)
{
   F32 v[3];
   if (!parseFloats(argc, argv, v, 3))
   {
      Con::printf("Matrix position must be set as { x, y, z } or \"x y z\"");
      return;
   }
   // Writes the translation and leaves the 3x3 rotation as it is, so position and rotation can be
   // set in either order.
   F32 *m = static_cast<F32 *>(dptr);
   m[3] = v[0];
   m[7] = v[1];
   m[11] = v[2];
   m[15] = 1.0f;
}

static const char *getDataTypeMatrixRotation(void *dptr, EnumTable *, BitSet32)
{
   const F32 *m = static_cast<const F32 *>(dptr);
   // Matrix to quaternion, then quaternion to axis and angle, by the rules
   // of the math library, so text and transform agree with it.
   F32 q[4];
   // For a pure rotation the trace equals 4w*w - 1, where w is the quaternion's scalar part, q[3].
   // A positive trace means w is above 0.5, so dividing by it is accurate.
   F32 trace = m[0] + m[5] + m[10];
   if (trace > 0.0f)
   {
      // This root is 2w. For the identity the trace is 3, s is 2, q[3] becomes 1 and the other
      // parts 0.
      F32 s = sqrtf(trace + 1.0f);
      q[3] = 0.5f * s;
      s = 0.5f / s;
      q[0] = (m[6] - m[9]) * s;
      q[1] = (m[8] - m[2]) * s;
      q[2] = (m[1] - m[4]) * s;
   }
   else
   {
      // With w small, the largest of x, y and z is solved first and used as the divisor instead.
      // Index i * 5 walks the diagonal, elements 0, 5 and 10.
      S32 i = m[5] > m[0] ? 1 : 0;
      if (m[10] > m[i * 5])
         i = 2;
      // j and k follow i cyclically, which keeps the sign of q[3] right. A half turn about z has
      // diagonal -1, -1, 1, so i is 2, j is 0 and k is 1; q[2] becomes 1 and q[3] 0, giving 180
      // degrees.
      S32 j = (i + 1) % 3, k = (j + 1) % 3;
      F32 s = sqrtf(m[i * 5] - (m[j * 5] + m[k * 5]) + 1.0f);
      q[i] = 0.5f * s;
      s = 0.5f / s;
      q[j] = (m[4 * i + j] + m[4 * j + i]) * s;
      q[k] = (m[4 * i + k] + m[4 * k + i]) * s;
      q[3] = (m[4 * j + k] - m[4 * k + j]) * s;
   }
   // Rounding can push w just past 1, where acosf and the square root below would yield NaN.
   F32 w = q[3] > 1.0f ? 1.0f : (q[3] < -1.0f ? -1.0f : q[3]);
   F32 angle = 2.0f * acosf(w);
   F32 s = sqrtf(1.0f - w * w);
   // Without rotation the axis is undefined and s is 0, so x is used: the identity reads "1 0 0
   // 0".
   F32 axis[3] = {1.0f, 0.0f, 0.0f};
   if (s != 0.0f)
   {
      axis[0] = q[0] / s;
      axis[1] = q[1] / s;
      axis[2] = q[2] / s;
   }
   char *buf = typeBuffer(160);
   dSprintf(buf, 160, "%g %g %g %g", F64(axis[0]), F64(axis[1]), F64(axis[2]), F64(angle) * 180.0 / M_PI);
   return buf;
}
static void setDataTypeMatrixRotation(void *dptr, S32 argc, const char **argv, EnumTable *, BitSet32)
{
   F32 v[4];
   if (!parseFloats(argc, argv, v, 4))
   {
      Con::printf("Matrix rotation must be set as { x, y, z, angle } or \"x y z angle\"");
      return;
   }
   F32 len = sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
   F32 *m = static_cast<F32 *>(dptr);
   // An axis of zero length gives no direction, so the identity is written whatever the angle.
   F32 r[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
   if (len > 0.0f)
   {
      F32 half = 0.5f * F32(F64(v[3]) * M_PI / 180.0);
      // Dividing by the length here normalises the axis, so "0 0 2 90" means the same as "0 0 1
      // 90".
      F32 sh = sinf(half) / len;
      F32 x = v[0] * sh, y = v[1] * sh, z = v[2] * sh, w = cosf(half);
      F32 xs = 2 * x, ys = 2 * y, zs = 2 * z;
      // The signs match those getDataTypeMatrixRotation expects. For "0 0 1 90", z and w are both
      // about 0.7071, so r[0] and r[4] become 0, r[1] 1 and r[3] -1, and the getter recovers the
      // same axis and angle.
      r[0] = 1 - (y * ys + z * zs); r[1] = x * ys + w * zs;       r[2] = x * zs - w * ys;
      r[3] = x * ys - w * zs;       r[4] = 1 - (x * xs + z * zs); r[5] = y * zs + w * xs;
      r[6] = x * zs + w * ys;       r[7] = y * zs - w * xs;       r[8] = 1 - (x * xs + y * ys);
   }
   // The translation column and the bottom row are kept.
   for (S32 row = 0; row < 3; row++)
      for (S32 col = 0; col < 3; col++)
         m[row * 4 + col] = r[row * 3 + col];
}

//-----------------------------------------------------------------------------
// Object references: written as the object's name, or its id when it has
// none, so the text finds the same object again.

static const char *getDataTypeSimObjectPtr(void *dptr, EnumTable *, BitSet32)
{
   SimObject *obj = *static_cast<SimObject **>(dptr);
   if (!obj)
      return "";
   // A name is returned as the object's own pointer, while an id is formatted into the shared
   // buffer.
   if (obj->getName())
      return obj->getName();
   return formatInt(S32(obj->getId()));
}
static void setDataTypeSimObjectPtr(void *dptr, S32 argc, const char **argv, EnumTable *, BitSet32)
{
   // Empty text clears the reference. Otherwise the search result is stored as it comes, and this
   // setter prints nothing about a miss.
   if (argc == 1)
      *static_cast<SimObject **>(dptr) = argv[0][0] ? Sim::findObject(argv[0]) : nullptr;
   else
      Con::printf("(TypeSimObjectPtr) Cannot set multiple args to a single S32.");
}

//-----------------------------------------------------------------------------
// References to audio objects. No audio object class exists in this engine,
// so a name never resolves: the reference is cleared and the miss reported.

static const char *getDataTypeAudioPtr(void *, EnumTable *, BitSet32)
{
   return "";
}
static void setDataTypeAudioPtr(void *dptr, S32 argc, const char **argv, EnumTable *, BitSet32)
{
   if (argc != 1)
   {
      Con::printf("Cannot set multiple args to a single pointer.");
      return;
   }
   // Empty text keeps the stored pointer and prints nothing, unlike the object reference setter
   // above, which clears it.
   if (!argv[0] || !argv[0][0])
      return;
   Con::printf("Object \"%s\" is not a member of the expected data block class", argv[0]);
   *static_cast<void **>(dptr) = nullptr;
}

//-----------------------------------------------------------------------------

void RegisterCoreTypes()
{
   // The size given for a type is the step getData and setData use between array elements, so it
   // must match the native member's size.
   Con::registerType(TypeS8, sizeof(U8), getDataTypeS8, setDataTypeS8);
   Con::registerType(TypeS32, sizeof(S32), getDataTypeS32, setDataTypeS32);
   Con::registerType(TypeS32Vector, sizeof(Vector<S32>), getDataTypeS32Vector, setDataTypeS32Vector);
   Con::registerType(TypeBool, sizeof(bool), getDataTypeBool, setDataTypeBool);
   Con::registerType(TypeBoolVector, sizeof(Vector<bool>), getDataTypeBoolVector, setDataTypeBoolVector);
   Con::registerType(TypeF32, sizeof(F32), getDataTypeF32, setDataTypeF32);
   Con::registerType(TypeF32Vector, sizeof(Vector<F32>), getDataTypeF32Vector, setDataTypeF32Vector);
   Con::registerType(TypeString, sizeof(StringTableEntry), getDataTypeString, setDataTypeString);
   Con::registerType(TypeCaseString, sizeof(StringTableEntry), getDataTypeString, setDataTypeCaseString);
   Con::registerType(TypeFilename, sizeof(StringTableEntry), getDataTypeString, setDataTypeFilename);
   Con::registerType(TypeEnum, sizeof(S32), getDataTypeEnum, setDataTypeEnum);
   Con::registerType(TypeFlag, sizeof(S32), getDataTypeFlag, setDataTypeFlag);
   Con::registerType(TypeColorI, 4 * sizeof(U8), getDataTypeColorI, setDataTypeColorI);
   Con::registerType(TypeColorF, 4 * sizeof(F32), getDataTypeColorF, setDataTypeColorF);
   Con::registerType(TypeSimObjectPtr, sizeof(SimObject *), getDataTypeSimObjectPtr, setDataTypeSimObjectPtr);
   Con::registerType(TypePoint3F, 3 * sizeof(F32), getDataTypePoint3F, setDataTypePoint3F);
   // Both matrix types describe the same 16-float matrix and touch part of it. They still register
   // the full 64 bytes, so that index 1 lands on the next matrix.
   Con::registerType(TypeMatrixPosition, 16 * sizeof(F32), getDataTypeMatrixPosition, setDataTypeMatrixPosition);
   Con::registerType(TypeMatrixRotation, 16 * sizeof(F32), getDataTypeMatrixRotation, setDataTypeMatrixRotation);
   Con::registerType(TypeAudioProfilePtr, sizeof(void *), getDataTypeAudioPtr, setDataTypeAudioPtr);
   Con::registerType(TypeAudioEnvironmentPtr, sizeof(void *), getDataTypeAudioPtr, setDataTypeAudioPtr);
}
