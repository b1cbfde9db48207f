//-----------------------------------------------------------------------------
// GPalette: the 256-entry colour table of a paletted bitmap.
//-----------------------------------------------------------------------------
#ifndef _EF_GPALETTE_H_
#define _EF_GPALETTE_H_

#include "platform/types.h"
#include "dgl/gColor.h"

class Stream;

class GPalette
{
 public:
   enum PaletteType
   {
      RGB  = 0,   ///< the entries' alpha is not meaningful
      RGBA = 1
   };

   static const U32 csm_fileVersion = 1;   ///< version word of the palette block

   GPalette();                                            // type RGB; entries zeroed
   virtual ~GPalette();

   PaletteType   getPaletteType() const        { return m_paletteType; }
   void          setPaletteType(PaletteType t) { m_paletteType = t; }
   const ColorI *getColors() const             { return m_pColors; }
   ColorI       *getColors()                   { return m_pColors; }
   const ColorI &getColor(U32 index) const     { return m_pColors[index & 0xFF]; }
   ColorI       &getColor(U32 index)           { return m_pColors[index & 0xFF]; }

   bool write(Stream &stream) const;   // version, type, 256 entries; true when the stream stays Ok
   bool read(Stream &stream);          // the same block back; false on a short block or unknown version or type

 private:
   PaletteType m_paletteType;
   ColorI      m_pColors[256];
};

#endif // _EF_GPALETTE_H_
