// The ANSI art display: streams a catalogue entry's file through the ANSI
// interpreter onto the text console or the miniature, as ViewMode says.
#pragma once

// `index` is the entry's 1-based place in the Catalogue.
void ShowAnsiFile(int index);
