# Vorell builds in batches (VORELL_UNITY_BUILD): one compiler run parses Qt's and GoogleTest's
# headers for several files, which makes a cold build a few times faster. The batches name their
# files from the top of the sources, not by absolute path, so checkouts in other folders share them
# through the compiler cache (CMake's own unity build cannot).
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
  bench/EditorDrawingBench.cpp
  bench/OpeningByTheBarBench.cpp
  bench/OverlayMoveBench.cpp
  bench/ScreenGrabBench.cpp
  bench/ScreenRecorderBench.cpp
  bench/SettingsOpeningBench.cpp
  bench/VideoExportBench.cpp
  bench/VideoSessionBench.cpp
  tests/VorellApp/Capture/DelayedCaptureTests.cpp
  tests/VorellApp/Capture/QuickMarkupTests.cpp
  tests/VorellApp/Capture/SelectionOverlayTests.cpp
  tests/VorellApp/CaptureReactionsTests.cpp
  tests/VorellApp/Editor/EditorLeavingTests.cpp
  tests/VorellApp/Editor/EditorTextReadingTests.cpp
  tests/VorellApp/Editor/EditorWindowHandOutsTests.cpp
  tests/VorellApp/Editor/EditorWindowReloadTests.cpp
  tests/VorellApp/Editor/EditorWindowTests.cpp
  tests/VorellApp/Editor/RecentCapturesStripTests.cpp
  tests/VorellApp/FileManagerRevealTests.cpp
  tests/VorellApp/FullScreenWatchTests.cpp
  tests/VorellApp/Library/CaptureGridTests.cpp
  tests/VorellApp/NoticeTests.cpp
  tests/VorellApp/PermissionRowsTests.cpp
  tests/VorellApp/PopoverTests.cpp
  tests/VorellApp/QuitDecisionTests.cpp
  tests/VorellApp/Recording/RecordingCoordinatorTests.cpp
  tests/VorellApp/Recording/RecordingRunTests.cpp
  tests/VorellApp/Recording/ScreenDrawTests.cpp
  tests/VorellApp/Recording/ScreenRecorderTests.cpp
  tests/VorellApp/Settings/DiagnosticsArchiveTests.cpp
  tests/VorellApp/Shell/MainMenuTests.cpp
  tests/VorellApp/Settings/SettingsPanesTests.cpp
  tests/VorellApp/Updates/UpdateCenterTests.cpp
  tests/VorellAppDisplay/Capture/OverlayOnScreenTests.cpp
  tests/VorellAppDisplay/Capture/QuickMarkupOnScreenTests.cpp
  tests/VorellAppDisplay/Capture/TextCaptureTests.cpp
  tests/VorellAppDisplay/Clipboard/SystemPasteboardTests.cpp
  tests/VorellAppDisplay/Editor/EditorRoadTests.cpp
  tests/VorellAppDisplay/Editor/RecentCapturesStripOnScreenTests.cpp
  tests/VorellAppDisplay/Interface/PopoverOnScreenTests.cpp
  tests/VorellAppDisplay/Settings/ShortcutsRoadTests.cpp
  tests/VorellAppDisplay/Shell/LauncherOnDisplayTests.cpp
  tests/VorellAppDisplay/Shell/ShellOnDisplayTests.cpp
  tests/VorellAppDisplay/Shell/TrayOnDisplayTests.cpp
  tests/VorellCore/Capture/SelectionMathTests.cpp
  tests/VorellCore/Capture/WindowHitTesterTests.cpp
  tests/VorellCore/Document/HeldCaptureFilesTests.cpp
  tests/VorellCore/KeyComboTests.cpp
  tests/VorellCore/Marks/AnnotationTests.cpp
  tests/VorellCore/Marks/ColorPaletteTests.cpp
  tests/VorellCore/Marks/CroppingTests.cpp
  tests/VorellCore/Marks/PictureEditTests.cpp
  tests/VorellCore/Marks/SidecarEncodingTests.cpp
  tests/VorellCore/PlacementTests.cpp
  tests/VorellCore/LinuxWordsTests.cpp
  tests/VorellCore/PopoverPlacementTests.cpp
  tests/VorellCore/Recording/RecordingPhaseTests.cpp
  tests/VorellCore/Shell/OriginalsNotesTests.cpp
  tests/VorellCore/Sidecars/SidecarOwnerTests.cpp
  tests/VorellCore/Sidecars/SidecarTransactionTests.cpp
  tests/VorellCore/Sidecars/VideoEditReadingTests.cpp
  tests/VorellPlatform/Capture/WindowListTests.cpp
  tests/VorellPlatform/DesktopSwitchWatchTests.cpp
  tests/VorellPlatform/GlobalKeysTests.cpp
)

# Shipped and tested builds batch alike (scripts/run.sh and the test command use these defaults),
# so a file that compiles in CI compiles in the shipped build.
option(VORELL_UNITY_BUILD "Compile the sources in batches" ON)
set(VORELL_UNITY_BATCH_SIZE 8 CACHE STRING "Most source files per batch")

# A batch holds files of one folder only, in name order, so a new or removed file changes the
# batches of its own folder and no others. A folder with fewer files than half a batch joins its
# parent folder's batches. A folder's files are spread evenly over as few batches as the batch
# size allows.
function(vorell_unity_batches target)
  if(NOT VORELL_UNITY_BUILD)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  set(folders "")
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.cpp$")
      continue()
    endif()
    get_filename_component(absolute "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}" "${absolute}")
    if(relative MATCHES "^\\.\\." OR relative IN_LIST VORELL_UNITY_ALONE
       OR relative MATCHES "^VorellCore/Phrases/Phrasebook_")
      continue()
    endif()
    # FFmpeg's headers come through the layer's own header of its calls.
    file(STRINGS "${absolute}" alone
         REGEX "#include (<(X11/|tesseract/|pulse/|atspi|libav|libsw)|\"VorellPlatform/Media/FFmpegLibraries\\.h\"|\".*\\.moc\")")
    if(alone)
      continue()
    endif()
    get_filename_component(folder "${relative}" DIRECTORY)
    string(MAKE_C_IDENTIFIER "${folder}" key)
    list(APPEND folders ${key})
    set(parent_${key} "${folder}")  # the folder as named, for its parent's name
    list(APPEND files_${key} "${source}|${relative}")
  endforeach()
  list(REMOVE_DUPLICATES folders)
  set(keys "")
  foreach(folder_key IN LISTS folders)
    set(key ${folder_key})
    list(LENGTH files_${folder_key} count)
    math(EXPR doubled "${count} * 2")
    get_filename_component(parent "${parent_${folder_key}}" DIRECTORY)
    if(doubled LESS VORELL_UNITY_BATCH_SIZE AND parent)
      string(MAKE_C_IDENTIFIER "${parent}" key)
    endif()
    list(APPEND keys ${key})
    list(APPEND batched_${key} ${files_${folder_key}})
  endforeach()
  list(REMOVE_DUPLICATES keys)
  foreach(key IN LISTS keys)
    set(files_${key} ${batched_${key}})
    list(SORT files_${key})
    list(LENGTH files_${key} count)
    math(EXPR batches "(${count} + ${VORELL_UNITY_BATCH_SIZE} - 1) / ${VORELL_UNITY_BATCH_SIZE}")
    set(position 0)
    foreach(entry IN LISTS files_${key})
      string(REPLACE "|" ";" entry "${entry}")
      list(GET entry 0 source)
      list(GET entry 1 relative)
      # Even spread: the file at position p of n goes to batch p * batches / n.
      math(EXPR index "${position} * ${batches} / ${count}")
      set_source_files_properties("${source}" PROPERTIES HEADER_FILE_ONLY ON)
      string(APPEND batch_${index} "#include \"${relative}\"\n")
      math(EXPR position "${position} + 1")
    endforeach()
    math(EXPR last "${batches} - 1")
    foreach(index RANGE ${last})
      vorell_write_batch(${target} ${key}_${index} "${batch_${index}}")
      unset(batch_${index})
    endforeach()
  endforeach()
endfunction()

# Rewritten only when its list changes, so a new configure does not rebuild every batch.
function(vorell_write_batch target name content)
  set(file "${CMAKE_CURRENT_BINARY_DIR}/${target}_batches/${name}.cpp")
  file(CONFIGURE OUTPUT "${file}" CONTENT "${content}" @ONLY)
  target_sources(${target} PRIVATE "${file}")
  set_source_files_properties("${file}" PROPERTIES SKIP_AUTOGEN ON)
endfunction()
