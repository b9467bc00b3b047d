// The RIP vector art display on the 640x350 16-colour graphics screen.
#pragma once

// `index` is the entry's 1-based place in the Catalogue.
void ShowRipFile(int index);
