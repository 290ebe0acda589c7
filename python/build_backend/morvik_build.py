"""A PEP 517 build backend for the package `morvik`: it builds the extension module with the
project's CMake for the Python that runs it, and packs the package into a wheel. It needs nothing
beyond the standard library, so installing works without a package index."""

from __future__ import annotations

import base64
import hashlib
import os
import pathlib
import re
import subprocess
import sys
import sysconfig
import tempfile
import zipfile

ROOT = pathlib.Path(__file__).resolve().parents[2]
NAME = "morvik"


def _version() -> str:
    """The project's one version, from the project() call of its CMakeLists.txt."""
    text = (ROOT / "CMakeLists.txt").read_text()
    return re.search(r"project\(\s*Morvik\s+VERSION\s+([0-9.]+)", text).group(1)


def _tag() -> str:
    interpreter = f"cp{sys.version_info.major}{sys.version_info.minor}"
    platform = sysconfig.get_platform().replace("-", "_").replace(".", "_")
    return f"{interpreter}-{interpreter}-{platform}"


def _build_package(build_dir: pathlib.Path) -> pathlib.Path:
    """Configures and builds the extension module; gives the folder holding the package."""
    configure = [
        "cmake", "-S", str(ROOT), "-B", str(build_dir), "-DCMAKE_BUILD_TYPE=Release",
        "-DMORVIK_BUILD_TESTS=OFF", "-DMORVIK_BUILD_TOOLS=OFF", "-DMORVIK_BUILD_EXAMPLES=OFF",
        "-DMORVIK_INSTALL=OFF", "-DMORVIK_BUILD_PYTHON=ON", f"-DMORVIK_PACKAGE_PYTHON={sys.executable}",
    ]
    subprocess.run(configure, check=True)
    jobs = str(os.cpu_count() or 2)
    subprocess.run(["cmake", "--build", str(build_dir), "--target", "morvik_python", "-j", jobs],
                   check=True)
    package = build_dir / "python" / NAME
    if not any(package.glob("_morvik*")):
        raise RuntimeError("the extension module was not built: are python3-dev and pybind11-dev installed?")
    return package


def _record_line(name: str, data: bytes) -> str:
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return f"{name},sha256={digest},{len(data)}"


def _metadata() -> str:
    readme = (ROOT / "python" / "README.md").read_text()
    return (f"Metadata-Version: 2.1\nName: {NAME}\nVersion: {_version()}\n"
            "Summary: iCalendar (RFC 5545) read and written losslessly, with zones, recurrence "
            "and occurrences\nLicense: MIT\nRequires-Python: >=3.9\n"
            f"Description-Content-Type: text/markdown\n\n{readme}")


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    version = _version()
    wheel_name = f"{NAME}-{version}-{_tag()}.whl"
    dist_info = f"{NAME}-{version}.dist-info"
    with tempfile.TemporaryDirectory(prefix="morvik-wheel-") as scratch:
        package = _build_package(pathlib.Path(scratch) / "build")
        records = []
        with zipfile.ZipFile(pathlib.Path(wheel_directory) / wheel_name, "w",
                             zipfile.ZIP_DEFLATED) as wheel:
            def add(name: str, data: bytes):
                wheel.writestr(name, data)
                records.append(_record_line(name, data))

            for path in sorted(package.iterdir()):
                if path.is_file() and path.suffix != ".pyc":
                    add(f"{NAME}/{path.name}", path.read_bytes())
            add(f"{dist_info}/METADATA", _metadata().encode())
            add(f"{dist_info}/WHEEL", (f"Wheel-Version: 1.0\nGenerator: morvik_build\n"
                                       f"Root-Is-Purelib: false\nTag: {_tag()}\n").encode())
            add(f"{dist_info}/top_level.txt", f"{NAME}\n".encode())
            records.append(f"{dist_info}/RECORD,,")
            wheel.writestr(f"{dist_info}/RECORD", "\n".join(records) + "\n")
    return wheel_name


def get_requires_for_build_wheel(config_settings=None):
    return []
