"""What the generators of tables from CLDR share: the version of the installed CLDR."""
import os
import re
import sys

# Debian's unicode-cldr-core copy.
DEFAULT_COMMON = "/usr/share/unicode/cldr/common"


def cldr_version(common):
    """The CLDR version that the DTDs of the `common` folder name."""
    dtd = os.path.join(common, "dtd", "ldmlSupplemental.dtd")
    with open(dtd, encoding="utf-8") as f:
        found = re.search(r'cldrVersion\s+CDATA\s+#FIXED\s+"([^"]+)"', f.read())
    if not found:
        sys.exit(f"no cldrVersion in {dtd}")
    return found.group(1)
