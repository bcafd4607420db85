# The programs the module is held to: MQKIT_BIN names their folder (the build
# tree's bin/, or an installed prefix's bin/).
import os
import subprocess

import pytest


@pytest.fixture(scope="session")
def program():
    folder = os.environ.get("MQKIT_BIN")
    if not folder:
        pytest.skip("MQKIT_BIN names no folder of the programs")

    def run(name, *args, check=True, input=None):
        result = subprocess.run([os.path.join(folder, name)] + [str(a) for a in args], input=input,
                                capture_output=True, timeout=120)
        if check and result.returncode != 0:
            raise AssertionError(f"{name} {' '.join(map(str, args))}: {result.returncode}\n{result.stderr.decode()}")
        return result

    return run
