// The steps of ScanCatalogue, one search result at a time.
#pragma once

#include "platform/dos_files.hpp"

// Appends a result of the directory search when its attribute byte is
// exactly the directory bit and the catalogue has room.
void CatalogueFoundDirectory(const pc::SearchRec& found);

// Classifies a result of the file search and appends it when its attribute
// byte is 32 (0 counts as 32), its kind is not KindHidden and the catalogue
// has room.
void CatalogueFoundFile(const pc::SearchRec& found);
