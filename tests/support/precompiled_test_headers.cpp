// A program that only carries one of the tests' precompiled headers (its main is the test framework's).
