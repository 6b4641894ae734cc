#!/usr/bin/env python3
"""Starts the provider simulator: python3 provider_sim.py [--port N] (see --help)."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from simulator.main import main  # noqa: E402

if __name__ == "__main__":
    sys.exit(main())
