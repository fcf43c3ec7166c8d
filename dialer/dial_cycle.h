// The dial cycle: dialing one entry or every tagged entry in turn until the
// modem raises carrier, with the dial screen, the dial time, redialing, the
// keys of the dial (Space recycles, C changes the dial time, Esc stops) and
// the LineSettingsText of the entry dialed last.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "config/setup_record.h"
#include "dialer/dial_entry.h"

namespace dialer {

inline constexpr size_t kMaxQueue = 500;     // tagged entries dialed in turn
inline constexpr size_t kMaxReceived = 255;  // modem reply kept per attempt

// Appends a received character; characters beyond kMaxReceived are dropped.
void AppendReceived(std::string& received, uint8_t ch);
// One of the four no-connect strings occurs in the received text, both
// compared through the toolkit's case map. An empty string always occurs.
bool NoConnectSeen(std::string_view received, const tolvan::SetupRecord& setup);

// 1 "N", 2 "E", 3 "O", 4 "M", 5 "S", 0 for any other letter.
int ParityNumber(char letter);
// "baud,parity number,data bits,stop bits,clicker,N" of an entry.
std::string LineSettingsText(const DialEntry& entry);

// The tagged items of the directory list, as record numbers in list order,
// into the queue (at most kMaxQueue; the rest are not dialed). Returns the
// queue length.
size_t CollectQueue();

// The dial screen sits in the box (15,5)-(65,15) the caller has drawn.
// DialOne dials a record until carrier, a no-connect reply or Esc; with a
// queue collected the dial time moves on to the next queued entry.
void DialOne(uint32_t record);
// Every queued entry in turn, one attempt each, wrapping, until carrier or Esc.
void DialTagged();
// A new attempt: the modem's reply to the previous one is awaited, then the
// same number (or, with a queue, the next queued entry) is dialed.
// abandon: a dial still in progress is cancelled first (the dial time ran out).
void Redial(bool abandon);
// The box that changes the dial time for the rest of this visit.
void ChangeDialTime();
// The keyboard hook installed while a number is dialed.
void DialKeyHandler(int code);

// Programs the open port for the entry's speed and line format.
void SetLineFor(const DialEntry& entry);

}  // namespace dialer
