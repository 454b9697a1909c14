#!/usr/bin/env bash
# Says where the view and editor pictures of the test run are, for a person to look at.
echo "editor view pictures: $TW_BUILD/editor-png/ (editor: $TW_BUILD/editor-png/editor-program-0.png)"
echo "sanitizer build pictures: $TW_BUILD_SAN/editor-png/"
