/* tovrik: declares its seven functions in the connected database.
   The server loads the library by its module name from the folder that
   firebird.conf's UdfAccess allows. Every argument carries the NULL keyword,
   so SQL NULL arrives as a null pointer: integer functions then answer 0,
   RoundTS and IntToHex answer NULL, FormatStr takes it as an empty text.
   FormatStr's result is as long as the server allows a CSTRING to be; a
   longer result fails with the server's string truncation error. */

DECLARE EXTERNAL FUNCTION RoundTS
  TIMESTAMP NULL, INTEGER NULL
  RETURNS TIMESTAMP FREE_IT
  ENTRY_POINT 'RoundTS' MODULE_NAME 'tovrik';

DECLARE EXTERNAL FUNCTION HexToInt
  CSTRING(1024) NULL
  RETURNS BIGINT BY VALUE
  ENTRY_POINT 'HexToInt' MODULE_NAME 'tovrik';

DECLARE EXTERNAL FUNCTION IntToHex
  BIGINT NULL
  RETURNS CSTRING(17)
  ENTRY_POINT 'IntToHex' MODULE_NAME 'tovrik';

DECLARE EXTERNAL FUNCTION Swap32s
  INTEGER NULL
  RETURNS INTEGER BY VALUE
  ENTRY_POINT 'Swap32s' MODULE_NAME 'tovrik';

DECLARE EXTERNAL FUNCTION Swap32
  INTEGER NULL
  RETURNS BIGINT BY VALUE
  ENTRY_POINT 'Swap32' MODULE_NAME 'tovrik';

DECLARE EXTERNAL FUNCTION Swap16
  INTEGER NULL
  RETURNS INTEGER BY VALUE
  ENTRY_POINT 'Swap16' MODULE_NAME 'tovrik';

DECLARE EXTERNAL FUNCTION FormatStr
  CSTRING(4096) NULL, CSTRING(4096) NULL, CSTRING(4096) NULL,
  CSTRING(4096) NULL, CSTRING(4096) NULL, CSTRING(4096) NULL
  RETURNS CSTRING(32767)
  ENTRY_POINT 'FormatStr' MODULE_NAME 'tovrik';
