library(testthat)
library(Ormathic)

test_check("Ormathic")
