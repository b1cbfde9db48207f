//-----------------------------------------------------------------------------
// FileObject: line-oriented access to text files for scripts.
//
// A file opened for reading is read whole into memory and handed out line
// by line (CR, LF and CR LF all end a line); reading goes through the
// resource manager, so archive members read like plain files. A file opened
// for writing or appending receives lines ending in CR LF, through the
// resource manager's write check and its primary path. A write that fails
// (a full disk, say) is reported once, with the file's name, as a console
// error; the lines after it are dropped.
//
// It is a sim object, so scripts create it with new and call its methods;
// that is why it lives with the console rather than with the core streams.
//-----------------------------------------------------------------------------
#ifndef _EF_FILEOBJECT_H_
#define _EF_FILEOBJECT_H_

#include "console/simObject.h"
#include "core/fileStream.h"

class FileObject : public SimObject
{
   typedef SimObject Parent;

   U8        *mFileBuffer;   ///< the file read for reading plus a terminating 0; null when none
   U32        mBufferSize;   ///< bytes of file in the buffer
   U32        mCurPos;       ///< read position in the buffer
   FileStream stream;        ///< the stream lines are written to
   StringTableEntry mWriteName;  ///< the name the file was opened for writing by, for the error report
   bool       mWriteFailed;  ///< a write to it has failed and been reported

   void reportWriteFailure();   // the console error, once

 public:
   FileObject();
   ~FileObject() override;   // releases the buffer, closes the stream

   bool        readMemory(const char *fileName);                       // open for reading; false when missing
   bool        openForWrite(const char *fileName, const bool append);  // open for writing or appending
   bool        isEOF();                                                // every line has been read
   const char *readLine();                                             // the next line; "" at the end
   void        writeLine(const char *line);                            // the line and CR LF
   void        close();                                                // close both sides

   DECLARE_CONOBJECT(FileObject);
};

#endif // _EF_FILEOBJECT_H_
