#!/usr/bin/env bash
# Every include of the project's own headers names its module, and the modules lean one way only:
# the core on nothing of ours, the platform layer on the core, the application on both. Inside a
# module the folders lean one way too, in the order docs/design.md gives.
#   check-includes.sh              checks the repository
#   check-includes.sh --top DIR    checks the tree at DIR (its docs/design.md holds the order)
#   check-includes.sh --self-test  shows that wrong trees are refused and a right one passes
set -uo pipefail
script=$(cd "$(dirname "$0")" && pwd)/$(basename "$0")

self_test() {
  local tree failures=0
  tree=$(mktemp -d)
  trap 'rm -rf "$tree"' RETURN
  # expect STATUS NAME [TEXT]: runs the check on the tree; its exit status and, when given, a
  # text its report must hold.
  expect() {
    local wanted=$1 name=$2 text=${3:-} output status
    output=$(bash "$script" --top "$tree" 2>&1)
    status=$?
    if [ "$status" -ne "$wanted" ] || [[ "$output" != *"$text"* ]]; then
      echo "self-test: $name: exit status $status, expected $wanted${text:+ with \"$text\"}:"
      echo "$output"
      failures=$((failures + 1))
    fi
  }
  mkdir -p "$tree/VorellCore/Base" "$tree/VorellCore/Marks" "$tree/VorellApp/Interface" "$tree/VorellApp/Editor" "$tree/docs"
  # The order stands in the design notes; a README that still held the lines would not count.
  printf '    VorellCore: Marks, Base\n    VorellApp: Editor, Interface\n' >"$tree/README.md"
  printf '    VorellCore: Base, Marks\n    VorellApp: Interface, Editor\n' >"$tree/docs/design.md"
  echo '#include "VorellCore/Base/Product.h"' >"$tree/VorellCore/Marks/Mark.h"
  echo '#include "VorellApp/Interface/Glass.h"' >"$tree/VorellApp/Editor/Window.h"
  expect 0 "a tree in order"
  echo '#include "VorellCore/Marks/Mark.h"' >"$tree/VorellCore/Base/Product.h"
  expect 1 "a core folder including a later one" "(Base is below Marks)"
  rm "$tree/VorellCore/Base/Product.h"
  echo '#include "VorellApp/Editor/Window.h"' >"$tree/VorellApp/Interface/Glass.cpp"
  expect 1 "an application folder including a window folder above it" "(Interface is below Editor)"
  rm "$tree/VorellApp/Interface/Glass.cpp"
  mkdir "$tree/VorellCore/Video"
  expect 1 "a folder without a place in the order" "without a place in the folder order of docs/design.md: Video"
  rmdir "$tree/VorellCore/Video"
  echo '#include "VorellCore/Marks/Mark.h"' >"$tree/VorellCore/PrecompiledHeaders.h"
  expect 1 "a module's top header including a folder above its lowest" "(Base is below Marks)"
  echo '#include "VorellCore/Base/Product.h"' >"$tree/VorellCore/PrecompiledHeaders.h"
  expect 0 "a module's top header including its lowest folder"
  rm "$tree/VorellCore/PrecompiledHeaders.h"
  echo '#include "VorellApp/Editor/Window.h"' >"$tree/VorellApp/main.cpp"
  expect 0 "the program's main file including the top folder"
  rm "$tree/VorellApp/main.cpp"
  echo '#include "VorellApp/Editor/Window.h"' >"$tree/VorellCore/Marks/Wrong.cpp"
  expect 1 "the core including the application" "the core includes another module"
  rm "$tree/VorellCore/Marks/Wrong.cpp"
  expect 0 "the tree put right again"
  if [ $failures -eq 0 ]; then
    echo "includes self-test: wrong trees are refused, a right one passes"
    return 0
  fi
  return 1
}

case "${1:-}" in
  --self-test)
    self_test
    exit $?
    ;;
  --top) top=$(cd "$2" && pwd) ;;
  *) top=$(cd "$(dirname "$0")/.." && pwd) ;;
esac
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
unqualified=$(sources VorellCore VorellPlatform VorellApp tests bench tools | xargs -r grep -nE '^\s*#\s*include\s*"' \
  | grep -vE '#\s*include\s*"(VorellCore|VorellPlatform|VorellApp|tests)/' | grep -vE '\.moc"' || true)
if [ -n "$unqualified" ]; then
  echo "includes that do not name their module:"
  echo "$unqualified"
  status=1
fi
angled=$(sources VorellCore VorellPlatform VorellApp tests bench tools | xargs -r grep -nE '^\s*#\s*include\s*<(VorellCore|VorellPlatform|VorellApp|tests)/' || true)
if [ -n "$angled" ]; then
  echo "the project's own headers are included with quotes:"
  echo "$angled"
  status=1
fi

# The folder order: one indented line per module in docs/design.md, "    VorellCore: Base, Defaults, …",
# from the bottom up. A file in a folder may include its own folder and those before it.
for module in VorellCore VorellPlatform VorellApp; do
  [ -d "$module" ] || continue
  order=$(sed -n "s/^    $module: //p" docs/design.md 2>/dev/null | tr -d ' ' | tr ',' ' ')
  if [ -z "$order" ]; then
    echo "docs/design.md gives no folder order for $module"
    status=1
    continue
  fi
  unplaced=""
  for folder in "$module"/*/; do
    [ -d "$folder" ] || continue
    name=$(basename "$folder")
    case " $order " in *" $name "*) ;; *) unplaced+=" $name" ;; esac
  done
  if [ -n "$unplaced" ]; then
    echo "folders of $module without a place in the folder order of docs/design.md:$unplaced"
    status=1
  fi
  # A header at the module's top (the precompiled one) reaches every file of every folder, so it
  # stands with the lowest folder; the program's main file stands above them all.
  against=$(find "$module" \( -name '*.h' -o -name '*.cpp' -o -name '*.h.in' \) -print0 \
    | xargs -0 -r grep -nE "^\s*#\s*include\s*\"$module/[^/\"]+/" \
    | awk -v order="$order" -v module="$module" '
        BEGIN { count = split(order, names, " "); for (i = 1; i <= count; i++) rank[names[i]] = i }
        {
          split($0, path, "/"); from = path[2]
          if (from ~ /:/) { if (from ~ /^main\.cpp:/) next; from = names[1] }
          included = $0; sub(".*#[[:space:]]*include[[:space:]]*\"" module "/", "", included); sub("/.*", "", included)
          if (!(from in rank) || !(included in rank)) next
          if (rank[included] > rank[from]) print $0 "   (" from " is below " included ")"
        }')
  if [ -n "$against" ]; then
    echo "includes against $module's folder order (docs/design.md):"
    echo "$against"
    status=1
  fi
done

[ $status -eq 0 ] && echo "includes: every include names its module and leans the right way"
exit $status
