// The help page: a view of the viewer's 21 help lines, driven by the same
// keys as the file view.
#pragma once
#include "viewer/text_scroller.h"

namespace qs {

inline constexpr int32_t kHelpLineCount = 21;

class HelpScroller : public TextScroller {
 public:
  HelpScroller(int left, int top, int right, int bottom);
  std::string GetLine(int32_t n) override;
};

}  // namespace qs
