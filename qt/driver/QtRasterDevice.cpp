// Raster driver: to be written.
