// The generator's music prompt: which sound device plays "CRVAPP.MOD" in the
// background, if any.
#pragma once

// Asks for the sound device, starts the music on it unless the user declines,
// reports a module that cannot be played, and sets BeepsMuted.
void ChooseMusic();
