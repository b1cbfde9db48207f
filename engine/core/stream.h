//-----------------------------------------------------------------------------
// Stream: the abstract byte stream every file, archive member and buffer is
// read and written through.
//
// Encodings are fixed: typed values move as their little-endian bytes at their
// natural width with no padding; a string is one unsigned length byte and
// then that many characters, with no terminator.
//-----------------------------------------------------------------------------
#ifndef _EF_STREAM_H_
#define _EF_STREAM_H_

#include <type_traits>
#include "platform/types.h"
#include "core/stringTable.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "typed stream access moves values as they lie in memory, which must be little-endian");

class Stream
{
 public:
   /// The same values as File::Status.
   enum Status
   {
      Ok = 0,            ///< ready
      IOError = 1,       ///< the system reported a failure
      EOS = 2,           ///< end of stream reached or passed
      IllegalCall = 3,   ///< operation not supported by this stream
      Closed = 4,        ///< nothing open
      UnknownError = 5   ///< any other failure
   };

   enum Capability
   {
      StreamWrite = 1,
      StreamRead = 2,
      StreamPosition = 4
   };

 protected:
   Status m_streamStatus;   ///< result of the last operation

   void setStatus(const Status in_newStatus) { m_streamStatus = in_newStatus; }

 public:
   Stream() : m_streamStatus(Closed) {}
   virtual ~Stream() {}

   virtual bool _read(const U32 size, void *dst) = 0;           // read size bytes; see each stream for short reads
   virtual bool _write(const U32 size, const void *src) = 0;    // write size bytes
   virtual bool hasCapability(const Capability cap) const = 0;  // supports read, write or position?
   virtual U32  getPosition() const = 0;                        // current byte position
   virtual bool setPosition(const U32 pos) = 0;                 // move to an absolute position
   virtual U32  getStreamSize() = 0;                            // total bytes
   virtual void readString(char *stringBuf);                    // length byte + characters; stringBuf holds 256
   virtual void writeString(const char *string, S32 maxLen = 255);  // length byte (cut to maxLen) + characters

   Status getStatus() const { return m_streamStatus; }          // result of the last operation

   bool read(const U32 size, void *dst)        { return _read(size, dst); }
   bool write(const U32 size, const void *src) { return _write(size, src); }

   /// A fixed-width number as its little-endian bytes; judge by getStatus() == Ok.
   template <class T> bool read(T *value)
   {
      static_assert(std::is_arithmetic<T>::value || std::is_enum<T>::value, "typed reads take numbers");
      return _read(sizeof(T), value);
   }
   template <class T> bool write(const T value)
   {
      static_assert(std::is_arithmetic<T>::value || std::is_enum<T>::value, "typed writes take numbers");
      return _write(sizeof(T), &value);
   }

   StringTableEntry readSTString(bool casesens = false);   // readString, then intern it
};

#endif // _EF_STREAM_H_
