# The test command builds in batches (CMAKE_UNITY_BUILD): one compiler run parses Qt's and
# GoogleTest's headers for several files, which makes a cold build a few times faster.
# Files whose file-local names clash with a neighbour's in a batch are compiled alone, and so
# is every file that includes Xlib or another C library whose macros (None, Status, Bool…)
# would break the Qt headers of the files after it.
set(VORELL_UNITY_ALONE
  VorellApp/Capture/DelayedCapture.cpp
  VorellApp/Editor/EditorWindowHandOuts.cpp
  VorellApp/Shell/MainMenu.cpp
  VorellCore/Defaults/Defaults.cpp
  VorellCore/Document/EditorDocumentHandOuts.cpp
  VorellCore/Icons/IconPath.cpp
  VorellCore/Icons/ScissorsMark.cpp
  VorellCore/Icons/VorellIcons.cpp
  VorellPlatform/Capture/ScreenGrabber.cpp
  bench/OverlayMoveBench.cpp
  tests/VorellApp/Capture/DelayedCaptureTests.cpp
  tests/VorellApp/Capture/SelectionOverlayTests.cpp
  tests/VorellApp/CaptureReactionsTests.cpp
  tests/VorellApp/Editor/EditorWindowHandOutsTests.cpp
  tests/VorellApp/Editor/EditorWindowTests.cpp
  tests/VorellApp/Editor/RecentCapturesStripTests.cpp
  tests/VorellApp/FinderRevealTests.cpp
  tests/VorellApp/FullScreenWatchTests.cpp
  tests/VorellApp/Library/CaptureGridTests.cpp
  tests/VorellApp/NoticeTests.cpp
  tests/VorellApp/PermissionRowsTests.cpp
  tests/VorellApp/PopoverTests.cpp
  tests/VorellApp/QuitDecisionTests.cpp
  tests/VorellApp/Shell/MainMenuTests.cpp
  tests/VorellAppDisplay/Capture/OverlayOnScreenTests.cpp
  tests/VorellAppDisplay/Capture/TextCaptureTests.cpp
  tests/VorellAppDisplay/Clipboard/SystemPasteboardTests.cpp
  tests/VorellAppDisplay/Editor/EditorRoadTests.cpp
  tests/VorellAppDisplay/Editor/RecentCapturesStripOnScreenTests.cpp
  tests/VorellAppDisplay/Interface/PopoverOnScreenTests.cpp
  tests/VorellAppDisplay/Shell/LauncherOnDisplayTests.cpp
  tests/VorellAppDisplay/Shell/ShellOnDisplayTests.cpp
  tests/VorellAppDisplay/Shell/TrayOnDisplayTests.cpp
  tests/VorellCore/Capture/SelectionMathTests.cpp
  tests/VorellCore/Capture/WindowHitTesterTests.cpp
  tests/VorellCore/Document/HeldCaptureFilesTests.cpp
  tests/VorellCore/Marks/AnnotationTests.cpp
  tests/VorellCore/Marks/ColorPaletteTests.cpp
  tests/VorellCore/Marks/CroppingTests.cpp
  tests/VorellCore/Marks/PictureEditTests.cpp
  tests/VorellCore/Marks/SidecarEncodingTests.cpp
  tests/VorellCore/PlatformWordsTests.cpp
  tests/VorellCore/Sidecars/OriginalsNotesTests.cpp
  tests/VorellCore/Sidecars/SidecarTransactionTests.cpp
  tests/VorellPlatform/Capture/WindowListTests.cpp
  tests/VorellPlatform/DesktopSwitchWatchTests.cpp
  tests/VorellPlatform/GlobalKeysTests.cpp
)

function(vorell_unity_exclusions target)
  if(NOT CMAKE_UNITY_BUILD)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.cpp$")
      continue()
    endif()
    get_filename_component(absolute "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}" "${absolute}")
    set(alone OFF)
    if(relative IN_LIST VORELL_UNITY_ALONE OR relative MATCHES "^VorellCore/Phrases/Phrasebook_")
      set(alone ON)
    else()
      file(STRINGS "${absolute}" c_headers REGEX "#include <(X11/|tesseract/|pulse/|atspi|libav|libsw)")
      if(c_headers)
        set(alone ON)
      endif()
    endif()
    if(alone)
      set_source_files_properties("${source}" PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()
