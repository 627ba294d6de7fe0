// An object library that only carries the libraries' precompiled header.
