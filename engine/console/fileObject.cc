//-----------------------------------------------------------------------------
// FileObject: reading whole files line by line, writing lines.
//-----------------------------------------------------------------------------
#include "console/fileObject.h"

#include "platform/platform.h"
#include "console/console.h"
#include "core/resManager.h"
#include "core/stream.h"
#include "core/stringTable.h"

// Gives scripts an object that reads a text file from memory or writes one through a stream. Both
// ways of opening call close() first, so an object has at most one file open, and a failed open
// leaves none. Reading loads everything in readMemory(), after which readLine() cuts the buffer
// into strings in place by overwriting line ends with zeros. Writing goes straight to the stream,
// with one flag remembering a failure until the next close(). The script methods at the end cast
// the object they are given and forward to these members.
IMPLEMENT_CONOBJECT(FileObject);

// Referred to by the built-in functions, so the class is linked with them.
int gFileObjectLinked = 1;

FileObject::FileObject() : mFileBuffer(nullptr), mBufferSize(0), mCurPos(0), mWriteName(nullptr), mWriteFailed(false)
{
}

// Closing here, while the stream member still exists, gets buffered lines flushed and a failure
// reported under the file's name.
FileObject::~FileObject()
{
   close();
}

// The last buffered lines go out here, so a full disk often shows only now.
void FileObject::close()
{
   // Must come before the stream is closed and the name cleared, as the report uses the name. A
   // failure already reported is not reported again.
   if (stream.hasCapability(Stream::StreamWrite) && !mWriteFailed && !stream.flush())
      reportWriteFailure();
   stream.close();
   mWriteName = nullptr;
   mWriteFailed = false;
   // Lines handed out by readLine() point into this buffer and end with it.
   dFree(mFileBuffer);
   mFileBuffer = nullptr;
   mBufferSize = 0;
   mCurPos = 0;
}

bool FileObject::readMemory(const char *fileName)
{
   close();
   if (!ResourceManager)
      return false;
   Stream *s = ResourceManager->openStream(fileName);
   if (!s)
      return false;
   S32 size = ResourceManager->getSize(fileName);
   mBufferSize = size > 0 ? U32(size) : 0;
   // The extra byte stays 0 and ends a last line that has no line break. An empty file still gets
   // this one byte, so opening it succeeds and isEOF() is true at once.
   mFileBuffer = (U8 *) dMalloc_r(mBufferSize + 1, "fileObject.cc", __LINE__);
   // Whatever a short read leaves is zeroed, so no line holds stale bytes.
   dMemset(mFileBuffer, 0, mBufferSize + 1);
   if (mBufferSize)
      s->read(mBufferSize, mFileBuffer);
   ResourceManager->closeStream(s);
   mCurPos = 0;
   return true;
}

void FileObject::reportWriteFailure()
{
   mWriteFailed = true;
   Con::errorf(ConsoleLogEntry::General, "Unable to write to file '%s'.", mWriteName ? mWriteName : "");
}

bool FileObject::openForWrite(const char *fileName, const bool append)
{
   close();
   if (!ResourceManager)
      return false;
   if (!ResourceManager->openFileForWrite(stream, fileName, append ? FileStream::WriteAppend : FileStream::Write))
      return false;
   // Interned, so the name outlives the caller's string until close() needs it for a report.
   mWriteName = StringTable->insert(fileName);
   if (append)
      stream.setPosition(stream.getStreamSize());
   return true;
}

// Also true when nothing is open for reading, as both values are then 0. A final line break adds
// no empty line: after "a" and LF, one readLine() reaches the end.
bool FileObject::isEOF()
{
   return mCurPos == mBufferSize;
}

const char *FileObject::readLine()
{
   if (!mFileBuffer)
      return "";
   // With "ab", CR, LF, "cd" (6 bytes), the first call zeroes the CR at 2, skips the LF, stops at
   // 4 and returns "ab". The second runs to 6 and returns "cd". A further call returns the closing
   // zero as "", which looks just like an empty line, so loops should test isEOF().
   U32 tokPos = mCurPos;
   for (;;)
   {
      if (mCurPos == mBufferSize)
         break;
      if (mFileBuffer[mCurPos] == '\r')
      {
         mFileBuffer[mCurPos++] = 0;
         if (mCurPos < mBufferSize && mFileBuffer[mCurPos] == '\n')
            mCurPos++;
         break;
      }
      if (mFileBuffer[mCurPos] == '\n')
      {
         mFileBuffer[mCurPos++] = 0;
         break;
      }
      mCurPos++;
   }
   return (const char *) mFileBuffer + tokPos;
}

void FileObject::writeLine(const char *line)
{
   if (!stream.hasCapability(Stream::StreamWrite))
      return;
   if (mWriteFailed)
      return;
   // If the text fails to go out, the line end is not tried.
   if (!stream.write(U32(dStrlen(line)), line) || !stream.write(2, "\r\n"))
      reportWriteFailure();
}

//-----------------------------------------------------------------------------
// Console methods
//-----------------------------------------------------------------------------

// A method of FileObject: the callback c<class><name> and its record.
#define FileObjectMethod(name, returnType, minArgs, maxArgs, usage)                                        \
   static returnType cFileObject##name(SimObject *, S32, const char **);                                  \
   static ConsoleConstructor gFileObject##name##obj("FileObject", #name, cFileObject##name, usage, minArgs, \
                                                     maxArgs);                                             \
   static returnType cFileObject##name(SimObject *obj, [[maybe_unused]] S32 argc, [[maybe_unused]] const char **argv)

// The object a method runs on, when it is a file object.
static inline FileObject *fileObject(SimObject *obj)
{
   // Gives null for an object of another class, which is why each method below tests the result.
   return dynamic_cast<FileObject *>(obj);
}

// The counts include two leading entries, so 3 and 3 mean exactly one script argument, found in
// argv[2].
FileObjectMethod(openForRead, bool, 3, 3, "file.openForRead(fileName)")
{
   FileObject *file = fileObject(obj);
   return file && file->readMemory(argv[2]);
}

FileObjectMethod(openForWrite, bool, 3, 3, "file.openForWrite(fileName")
{
   FileObject *file = fileObject(obj);
   return file && file->openForWrite(argv[2], false);
}

FileObjectMethod(openForAppend, bool, 3, 3, "file.openForAppend(fileName)")
{
   FileObject *file = fileObject(obj);
   return file && file->openForWrite(argv[2], true);
}

FileObjectMethod(writeLine, void, 3, 3, "file.writeLine(text)")
{
   if (FileObject *file = fileObject(obj))
      file->writeLine(argv[2]);
}

FileObjectMethod(isEOF, bool, 2, 2, "file.isEOF()")
{
   FileObject *file = fileObject(obj);
   // An object of another class counts as at its end, so a script loop that waits for the end
   // stops.
   return !file || file->isEOF();
}

FileObjectMethod(readLine, const char *, 2, 2, "file.readLine()")
{
   FileObject *file = fileObject(obj);
   return file ? file->readLine() : "";
}

FileObjectMethod(close, void, 2, 2, "file.close()")
{
   if (FileObject *file = fileObject(obj))
      file->close();
}
