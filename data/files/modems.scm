; TOLVAN modem database.  Lines end with CR LF; the first character of a
; line is its tag.  An entry is an "@" line with the name the list shows,
; then ten lines: highest speed (1200, 2400, 9600, 19200 or 38400),
; initialisation command, dialing prefix, connect reply, four no-connect
; replies, flow control ("DTR" turns DSR/DTR flow control on), hang-up
; command.  Then "^" commands written to the modem on request, "$" hardware
; notes and "*" additional information, up to 9 lines of each, up to 66
; characters each.  The last line of the file is an "@" line of its own.
@Tolvan virtual modem (com1 = modem)
38400
ATV1Q0X4&C1&D2
ATDT
CONNECT
NO DIALTONE
BUSY
NO CARRIER
NO ANSWER
RTS
~~~+++~~~ATH0
^AT&F
^ATV1Q0X4&C1&D2S0=0
^AT&W
$Nothing to set up: this modem is part of TOLVAN.  machine.cfg in
$the TOLVAN folder chooses it with the line  com1 = modem  (the
$default when there is no machine.cfg).
*Dial a host name and port, as in  ATDT bbs.example.org:23,  or a
*number of the modem's phone book (named by "phonebook" in
*machine.cfg).  Telnet is spoken when the far end speaks it.
*BUSY: the call was refused; NO ANSWER: no answer within S7
*seconds; NO DIALTONE: no network.  +++ with a second of quiet
*around it, or a DTR drop, ends a call.
@Hayes Smartmodem 1200
1200
ATV1Q0X1S0=0
ATDT
CONNECT
NO CARRIER
ERROR
BUSY
NO DIALTONE
NONE
~~~+++~~~ATH0
$The Smartmodem 1200 is set up by the DIP switches behind its front
$panel (up = off):
$  Switch 1 UP    the modem follows DTR (needed for DTR hang-up)
$  Switch 3 DOWN  result codes are sent
$  Switch 6 UP    carrier detect follows the carrier
$  Switch 8 DOWN  AT commands are recognised
*The Smartmodem 1200 keeps no settings of its own: the
*initialisation string sets result codes and auto-answer on every
*start of TOLVAN.
*Its command line holds at most 40 characters.
@Hayes Smartmodem 2400
2400
ATV1Q0X4&C1&D2
ATDT
CONNECT
NO DIALTONE
BUSY
NO CARRIER
NO ANSWER
NONE
~~~+++~~~ATH0
^AT&F
^ATV1Q0X4&C1&D2S0=0
^AT&W
*Writing the commands stores them as the power-on settings (AT&W),
*so other programs find the modem set up the same way.
@Hayes Smartmodem Optima 144
38400
ATV1Q0X4&C1&D2&K3
ATDT
CONNECT
NO DIALTONE
BUSY
NO CARRIER
NO ANSWER
RTS
~~~+++~~~ATH0
^AT&F
^ATV1Q0X4&C1&D2&K3S0=0
^AT&W
*&K3 is RTS/CTS flow control: keep CTS/RTS on and XON/XOFF off in
*Terminal Options.  With data compression 57600 (Terminal Options)
*carries more than the 38400 set here.
@Hayes Smartmodem Optima 288
38400
ATV1Q0X4&C1&D2&K3
ATDT
CONNECT
NO DIALTONE
BUSY
NO CARRIER
NO ANSWER
RTS
~~~+++~~~ATH0
^AT&F
^ATV1Q0X4&C1&D2&K3S0=0
^AT&W
*&K3 is RTS/CTS flow control: keep CTS/RTS on and XON/XOFF off in
*Terminal Options.  With data compression 57600 or 115000 (Terminal
*Options) carries more than the 38400 set here, on a 16550 UART.
@US Robotics Courier 2400
2400
ATV1Q0X4&C1&D2
ATDT
CONNECT
NO DIAL TONE
VOICE
BUSY
NO CARRIER
NONE
~~~+++~~~ATH0
^AT&F
^ATV1Q0X4&C1&D2S0=0
^AT&W
$DIP switches (down = on):
$  1 OFF  the modem follows DTR      3 ON  result codes are sent
$  6 OFF  carrier detect is real     8 ON  AT commands recognised
@US Robotics Courier HST
19200
ATV1Q0X4&C1&D2&H1&R2&B1
ATDT
CONNECT
NO DIAL TONE
VOICE
BUSY
NO CARRIER
RTS
~~~+++~~~ATH0
^AT&F
^ATV1Q0X4&C1&D2&H1&R2&B1S0=0
^AT&W
$DIP switches (down = on):
$  1 OFF  the modem follows DTR      3 ON  result codes are sent
$  6 OFF  carrier detect is real     8 ON  AT commands recognised
*&H1&R2 is CTS/RTS flow control and &B1 keeps the serial port at
*19200 whatever the call's speed: keep CTS/RTS on and XON/XOFF off
*in Terminal Options.
@US Robotics Sportster 14400
38400
ATV1Q0X4&C1&D2&H1&R2&B1
ATDT
CONNECT
NO DIAL TONE
VOICE
BUSY
NO CARRIER
RTS
~~~+++~~~ATH0
^AT&F1
^ATV1Q0X4&C1&D2&H1&R2&B1S0=0
^AT&W
$DIP switches of the external model (down = on):
$  1 OFF  the modem follows DTR      3 ON  result codes are sent
$  6 OFF  carrier detect is real     8 ON  AT commands recognised
*&F1 loads the hardware flow control template; &B1 keeps the serial
*port at the speed set here.  Keep CTS/RTS on and XON/XOFF off in
*Terminal Options.
@US Robotics Sportster 28800
38400
ATV1Q0X4&C1&D2&H1&R2&B1
ATDT
CONNECT
NO DIAL TONE
VOICE
BUSY
NO CARRIER
RTS
~~~+++~~~ATH0
^AT&F1
^ATV1Q0X4&C1&D2&H1&R2&B1S0=0
^AT&W
$DIP switches of the external model (down = on):
$  1 OFF  the modem follows DTR      3 ON  result codes are sent
$  6 OFF  carrier detect is real     8 ON  AT commands recognised
*&F1 loads the hardware flow control template; &B1 keeps the serial
*port at the speed set here.  Keep CTS/RTS on and XON/XOFF off in
*Terminal Options; 57600 there carries more on a 16550 UART.
@Practical Peripherals PM2400
2400
ATV1Q0X4&C1&D2
ATDT
CONNECT
NO DIALTONE
BUSY
NO CARRIER
NO ANSWER
NONE
~~~+++~~~ATH0
^AT&F
^ATV1Q0X4&C1&D2S0=0
^AT&W
@Practical Peripherals PM14400FXMT
38400
ATV1Q0X4&C1&D2&K3
ATDT
CONNECT
NO DIALTONE
BUSY
NO CARRIER
NO ANSWER
RTS
~~~+++~~~ATH0
^AT&F
^ATV1Q0X4&C1&D2&K3S0=0
^AT&W
*&K3 is RTS/CTS flow control: keep CTS/RTS on and XON/XOFF off in
*Terminal Options.
@Supra SupraFAXModem V.32bis (14400)
38400
ATV1Q0X4&C1&D2&K3
ATDT
CONNECT
NO DIALTONE
BUSY
NO CARRIER
NO ANSWER
RTS
~~~+++~~~ATH0
^AT&F
^ATV1Q0X4&C1&D2&K3S0=0
^AT&W
*&K3 is RTS/CTS flow control: keep CTS/RTS on and XON/XOFF off in
*Terminal Options.
@Zoom FaxModem VFX 28.8
38400
ATV1Q0X4&C1&D2&K3
ATDT
CONNECT
NO DIALTONE
BUSY
NO CARRIER
NO ANSWER
RTS
~~~+++~~~ATH0
^AT&F
^ATV1Q0X4&C1&D2&K3S0=0
^AT&W
*&K3 is RTS/CTS flow control: keep CTS/RTS on and XON/XOFF off in
*Terminal Options; 57600 there carries more on a 16550 UART.
@Hayes compatible 2400 (other makes)
2400
ATV1Q0X4&C1&D2
ATDT
CONNECT
NO DIALTONE
BUSY
NO CARRIER
NO ANSWER
NONE
~~~+++~~~ATH0
^AT&F
^ATV1Q0X4&C1&D2S0=0
^AT&W
*For a modem that does not know a command, answer No and set it up
*by hand: V1 word results, X4 busy and dial tone detection, &C1
*carrier detect follows the carrier, &D2 a DTR drop hangs up.
@Hayes compatible 14400 (other makes)
38400
ATV1Q0X4&C1&D2&K3
ATDT
CONNECT
NO DIALTONE
BUSY
NO CARRIER
NO ANSWER
RTS
~~~+++~~~ATH0
^AT&F
^ATV1Q0X4&C1&D2&K3S0=0
^AT&W
*&K3 selects RTS/CTS flow control on most chip sets (US Robotics:
*&H1&R2).  Keep CTS/RTS on and XON/XOFF off in Terminal Options.
@Other modem: keep the current settings
