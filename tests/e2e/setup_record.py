#!/usr/bin/env python3
"""Writes a setup.sls (the 2765-byte configuration record) holding the
defaults, with fields overridden from the command line, for end-to-end tests
that must start TOLVAN without its first-run pages:

    setup_record.py OUT [field=value ...]

Byte fields: BaudIndex ParityIndex DataBitsIndex StopBitsIndex ComPort
TerminalType StatusBar Echo XonXoff CtsRts DsrDtr AutoZmodem DtrHangUp.
Word fields: ScrollBackBuffer DialTime. Strings: InitString DialPrefix
HangUpString DownloadDir UploadDir ImageDir Macro1..Macro10.
"""
import struct
import sys

BYTES = {"BaudIndex": 0, "ParityIndex": 1, "DataBitsIndex": 2, "StopBitsIndex": 3,
         "ComPort": 4, "TerminalType": 5, "StatusBar": 6, "Echo": 7, "XonXoff": 11,
         "CtsRts": 12, "DsrDtr": 13, "AutoZmodem": 15, "HangUpPrompt": 58,
         "DefaultUsageLog": 59, "DtrHangUp": 60}
WORDS = {"ScrollBackBuffer": 61, "CaptureFileBuffer": 63, "DialTime": 65, "RedialPause": 67}
STRINGS = {"InitString": (69, 40), "DialPrefix": (110, 20), "DialSuffix": (131, 20),
           "ConnectString": (152, 20), "HangUpString": (173, 20), "DownloadDir": (278, 80),
           "UploadDir": (359, 80), "CaptureFile": (440, 80), "UsageLogFile": (521, 80),
           "ImageDir": (683, 80)}
for k in range(10):
    STRINGS["Macro%d" % (k + 1)] = (845 + 81 * k, 80)
for k in range(4):
    STRINGS["NoConnect%d" % (k + 1)] = (194 + 21 * k, 20)


def put_string(rec, offset, width, text):
    data = text.encode("cp437")[:width]
    rec[offset] = len(data)
    rec[offset + 1:offset + 1 + width] = data + bytes(width - len(data))


def defaults():
    rec = bytearray(2765)
    rec[0:16] = bytes([6, 1, 1, 1, 1, 7, 1, 2, 1, 1, 1, 1, 1, 2, 1, 1])
    rec[58:61] = bytes([1, 1, 1])
    for name, value in (("ScrollBackBuffer", 10), ("CaptureFileBuffer", 1), ("DialTime", 30),
                        ("RedialPause", 1)):
        struct.pack_into("<h", rec, WORDS[name], value)
    for name, value in (("InitString", "ATZ"), ("DialPrefix", "ATDT"), ("ConnectString", "CONNECT"),
                        ("HangUpString", "~~~+++~~~ATH0"), ("NoConnect1", "NO DIAL TONE"),
                        ("NoConnect2", "VOICE"), ("NoConnect3", "BUSY"), ("NoConnect4", "NO CARRIER"),
                        ("DownloadDir", "C:\\TOLVAN"), ("UploadDir", "C:\\TOLVAN"),
                        ("CaptureFile", "C:\\TOLVAN\\TOLVAN.CAP"),
                        ("UsageLogFile", "C:\\TOLVAN\\TOLVAN.USE"), ("ImageDir", "C:\\TOLVAN\\")):
        put_string(rec, *STRINGS[name], value)
    for k, name in enumerate(["ZIP", "ARC", "LHA", "PAK", "ZOO"] * 2):
        put_string(rec, 1655 + 9 * k, 8, name)
    return rec


def main():
    rec = defaults()
    for arg in sys.argv[2:]:
        name, value = arg.split("=", 1)
        if name in BYTES:
            rec[BYTES[name]] = int(value)
        elif name in WORDS:
            struct.pack_into("<h", rec, WORDS[name], int(value))
        elif name in STRINGS:
            put_string(rec, *STRINGS[name], value)
        else:
            sys.exit("unknown field " + name)
    with open(sys.argv[1], "wb") as out:
        out.write(rec)


if __name__ == "__main__":
    main()
