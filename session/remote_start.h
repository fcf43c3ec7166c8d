// The two start sequences the remote side can send: the ZModem receive-init
// header (an automatic download) and the graphics presentation request. They
// look at each received byte before the terminal shows it.
#pragma once
#include <cstdint>

namespace tolvan {

// Runs the recognisers on received byte b. Returns false when the step ends
// without a byte to show (a key was pressed meanwhile); otherwise b holds the
// byte to show. of_download is set when b is the last byte of a ZModem
// request that started a download: it is shown, but it is not captured.
bool RemoteStartSequences(uint8_t& b, bool& of_download);

// b may begin a start sequence (the recognisers would act on it), with the
// automatic download on or off; every other byte passes through
// RemoteStartSequences unchanged.
inline bool StartsRemoteSequence(uint8_t b, bool auto_zmodem) { return (b == '*' && auto_zmodem) || b == 0x0E; }

// The presentation's answer to the display adapter class (ui::SystemInfo's
// display_type): '1' CGA and MCGA, '3' EGA, '6' VGA, '-' none usable.
char GraphicsAdapterReply(int display_type);

}  // namespace tolvan
