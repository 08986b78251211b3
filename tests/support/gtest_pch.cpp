// Nothing of its own: the target builds the GoogleTest sources' precompiled header.
