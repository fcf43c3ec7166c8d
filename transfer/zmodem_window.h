// The ZModem status window: the frame, the fixed labels and the fields a
// session's reports fill in, drawn with the toolkit. A window that is not
// shown (a silent receive) draws nothing but each file's approximate time,
// centred on row 15 of the screen.
//
// Coordinates are those of the write window (columns 9..71, rows 6..17 of
// the screen). Numbers and frame names are written over a blank field of
// fixed width, so a shorter value never leaves digits of a longer one.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "transfer/zmodem_status.h"

namespace tolvan::zmodem {

enum class WindowKind { kDownload, kUpload };

class StatusWindow : public ZStatus {
 public:
  // speed: the line's bits per second, for the time estimates.
  StatusWindow(WindowKind kind, uint32_t speed, bool shown) : kind_(kind), speed_(speed), shown_(shown) {}

  // The frame and the labels (sets the write window inside the frame).
  void Draw();

  void Message(std::string_view text) override;
  void Frame(int code) override;
  void Errors(uint32_t count) override;
  void BlockCheck(bool crc32) override;
  void FileName(std::string_view name) override;
  // Total bytes and blocks, and the estimated time for the whole file.
  void FileSize(uint32_t size) override;
  // Position, current block and the nominal time for the position.
  void Progress(uint32_t position) override;

 private:
  void Field(int x, int y, std::string_view text, int width);
  void Number(int x, int y, uint32_t value);

  // What a field shows since Draw, so that a report that changes nothing
  // (the frame and block check of every subpacket) writes nothing.
  struct Shown {
    int x, y;
    std::string text;
  };

  WindowKind kind_;
  uint32_t speed_;
  bool shown_;
  std::vector<Shown> fields_;
};

}  // namespace tolvan::zmodem
