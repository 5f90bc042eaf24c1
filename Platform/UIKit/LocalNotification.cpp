/*
 * Defines the calendar identifiers and the default sound name that the header declares.
 */
#include "Platform/UIKit/LocalNotification.h"

// A const pointer at namespace scope is local to its file by default; the header's extern
// declarations are what make these visible to other files, so the include has to stay.
const char* const NSGregorianCalendar = "gregorian";
const char* const NSBuddhistCalendar = "buddhist";
const char* const NSChineseCalendar = "chinese";
const char* const NSHebrewCalendar = "hebrew";
const char* const NSIslamicCalendar = "islamic";
const char* const NSIslamicCivilCalendar = "islamic-civil";
const char* const NSJapaneseCalendar = "japanese";
const char* const NSRepublicOfChinaCalendar = "roc";
const char* const NSPersianCalendar = "persian";
const char* const NSIndianCalendar = "indian";
const char* const NSISO8601Calendar = "iso8601";

// The value repeats the constant's own name, and soundName holds it as ordinary text, so it is
// recognized by comparing content.
const char* const UILocalNotificationDefaultSoundName = "UILocalNotificationDefaultSoundName";
