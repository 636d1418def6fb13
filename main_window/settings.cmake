# Placeholder until the settings file is built.
