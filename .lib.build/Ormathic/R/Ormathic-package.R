# Package-level definitions.
NULL
