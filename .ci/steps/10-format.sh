#!/usr/bin/env bash
# Formatting: every tracked C and C++ source and header must be as the root .clang-format
# writes it. Lists each file that differs and fails; `clang-format -i FILE` fixes one.
# The formatting is that of clang-format 14 (Debian's clang-format package); other versions
# may place a few lines differently.
set -euo pipefail
cd "$(dirname "$0")/../.."

formatter=${CLANG_FORMAT:-clang-format}
"$formatter" --version

differing=()
while IFS= read -r -d '' file; do
  "$formatter" --dry-run --Werror "$file" >/dev/null 2>&1 || differing+=("$file")
done < <(git ls-files -z -- '*.cpp' '*.hpp' '*.c')

if [ ${#differing[@]} -gt 0 ]; then
  printf 'Not formatted with .clang-format (%d file(s)):\n' "${#differing[@]}"
  printf '  %s\n' "${differing[@]}"
  exit 1
fi
echo "every tracked source is formatted"
