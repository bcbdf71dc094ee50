#pragma once
// The system clipboard: the result text as plain text; a picture that another program put there,
// read as a device-independent bitmap. GUI thread only.

#include "text/text.h"

namespace vt {

class Clipboard {
  public:
    virtual ~Clipboard() = default;

    // Plain text, converted between local text and the clipboard's Unicode.
    virtual void SetText(const Text& text) = 0;
    // The clipboard's text; empty when it holds none.
    virtual Text GetText() = 0;

    // Takes the clipboard now for a text that SetText gives later. Wayland desktops (GNOME and
    // KDE Plasma) let only the program with the keyboard focus set the clipboard, so this is
    // called while the user's confirming input is fresh; the text may arrive when another window
    // has the focus. Until then the clipboard keeps offering what it held before, in each of its
    // forms. Does nothing where any program may set the clipboard at any time (X11, sway).
    virtual void HoldForText() = 0;
    // Empties the clipboard.
    virtual void Clear() = 0;

    // The clipboard's picture as a 32-bit BI_BITFIELDS DIB: a 40-byte BITMAPINFOHEADER (height
    // positive: rows bottom-up), the red, green and blue masks, then the rows of 4-byte pixels
    // B, G, R, 0. Empty when the clipboard holds no picture.
    virtual Bytes GetDib() = 0;
};

}  // namespace vt
