// Nothing of its own: the target builds the Qt Test sources' precompiled header.
