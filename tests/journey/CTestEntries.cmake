# The journey's classes as CTest entries that run side by side, by area (one executable; the entry
# names its classes). A new class goes into one of them: journey_entries fails until it does.
set(TOVAN_TEST_ENTRIES
  "start:JourneyStartTest,JourneySignInTest,JourneyWindowTitleTest"
  "keyboard:JourneyKeyboardTest"
  "desktop:JourneyOnTheDesktopTest"
  "accessible_tree:JourneyAccessibleTreeTest"
  "small_windows:JourneySmallWindowsTest,JourneySettingsTest,JourneySchemesTest"
  "reader:JourneyReaderTest,JourneyOwnFilesTest"
  "sources:JourneyVideoTest,JourneySourcesTest,JourneySourcesTableTest"
  "canvas:JourneyCanvasTest,JourneyMindMapTest,JourneyNotesTest,JourneyExportsTest"
  "workspace:JourneyWorkspaceTest,JourneyDirectoryTest,JourneyHomeTest,JourneyReviewTest,JourneyQuizzesTest")
