"""The stand-in model package rejects what the real model classes would reject."""

import pytest

from vorlen.analysis import models, types


def test_model_classes_check_argument_counts_and_keywords():
    assert models.SourceLocation("p", 1, 0).args == ("p", 1, 0)
    assert models.NamedCallFact("a", "b") == models.NamedCallFact("a", "b")
    models.NamedCallFact(*range(11))
    for bad in [(), ("p", 1), ("p", 1, 0, 0)]:
        with pytest.raises(TypeError):
            models.SourceLocation(*bad)
    with pytest.raises(TypeError):
        models.NamedCallFact(1, 2, 3)
    with pytest.raises(TypeError):
        models.SourcePosition(1, 2, offset=3)


def test_enumerations_look_up_by_value():
    assert types.RuleCaseForm("parameter") is types.RuleCaseForm.PARAMETER
    assert types.ReturnAnnotationCategory("async-generator").value == "async-generator"
    with pytest.raises(ValueError):
        types.RuleCaseForm("unknown")
    with pytest.raises(ValueError):
        types.ReturnAnnotationCategory("Missing")
