//-----------------------------------------------------------------------------
// GPalette: construction and the palette block of the paletted texture file
// (version word, type word, 256 entries of red, green, blue, alpha).
//-----------------------------------------------------------------------------
#include "dgl/gPalette.h"
#include "core/stream.h"
#include "platform/platform.h"

GPalette::GPalette() : m_paletteType(RGB)
{
   // Zeroed rather than left unset, so unused entries are written predictably.
   dMemset(m_pColors, 0, sizeof(m_pColors));
}

GPalette::~GPalette() {}

bool GPalette::write(Stream &stream) const
{
   stream.write(U32(csm_fileVersion));
   stream.write(U32(m_paletteType));
   stream.write(U32(sizeof(m_pColors)), m_pColors);
   return stream.getStatus() == Stream::Ok;
}

bool GPalette::read(Stream &stream)
{
   U32 version = 0, type = 0;
   stream.read(&version);
   stream.read(&type);
   if (stream.getStatus() != Stream::Ok || version != csm_fileVersion || type > U32(RGBA))
      return false;
   ColorI colors[256];
   dMemset(colors, 0, sizeof(colors));
   if (!stream.read(U32(sizeof(colors)), colors) || stream.getStatus() != Stream::Ok)
      return false;
   m_paletteType = PaletteType(type);
   dMemcpy(m_pColors, colors, sizeof(colors));
   return true;
}
