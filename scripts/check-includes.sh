#!/usr/bin/env bash
# Every include of the project's own headers names its module, and the modules lean one way only:
# the core on nothing of ours, the platform layer on the core, the application on both.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
status=0

sources() { find "$@" \( -name '*.h' -o -name '*.cpp' -o -name '*.h.in' \) -not -path '*/build*' 2>/dev/null; }

refuse() {  # refuse PATTERN MESSAGE FOLDER...
  local pattern=$1 message=$2
  shift 2
  local found
  found=$(sources "$@" | xargs -r grep -nE "$pattern" || true)
  if [ -n "$found" ]; then
    echo "$message:"
    echo "$found"
    status=1
  fi
}

refuse '^\s*#\s*include\s*"(VorellPlatform|VorellApp|tests)/' "the core includes another module" VorellCore
refuse '^\s*#\s*include\s*"(VorellApp|tests)/' "the platform layer includes the application or tests" VorellPlatform
refuse '^\s*#\s*include\s*"tests/' "the application includes tests" VorellApp
# The platform layer links the system's libraries privately: above it and below it, their headers
# are refused, since most lie in /usr/include where the compiler would find them anyway.
refuse '^\s*#\s*include\s*<(xcb/|X11/|pulse/|tesseract/|leptonica/|atspi/|glib|gio/|libav|libsw|zip\.h)' \
  "the core or the application includes a system library of the platform layer" VorellCore VorellApp
# A quoted include must start at the project's top; generated Qt files (.moc) are the one exception.
unqualified=$(sources VorellCore VorellPlatform VorellApp tests bench | xargs -r grep -nE '^\s*#\s*include\s*"' \
  | grep -vE '#\s*include\s*"(VorellCore|VorellPlatform|VorellApp|tests)/' | grep -vE '\.moc"' || true)
if [ -n "$unqualified" ]; then
  echo "includes that do not name their module:"
  echo "$unqualified"
  status=1
fi
angled=$(sources VorellCore VorellPlatform VorellApp tests bench | xargs -r grep -nE '^\s*#\s*include\s*<(VorellCore|VorellPlatform|VorellApp|tests)/' || true)
if [ -n "$angled" ]; then
  echo "the project's own headers are included with quotes:"
  echo "$angled"
  status=1
fi

[ $status -eq 0 ] && echo "includes: every include names its module and leans the right way"
exit $status
