// The whole toolkit in one include.
#pragma once
#include "ui/form.h"
#include "ui/keys.h"
#include "ui/list_browser.h"
#include "ui/menu.h"
#include "ui/message_box.h"
#include "ui/mouse.h"
#include "ui/saved_screen.h"
#include "ui/screen.h"
#include "ui/string_list.h"
#include "ui/system.h"
#include "ui/toolkit.h"
#include "ui/window.h"
